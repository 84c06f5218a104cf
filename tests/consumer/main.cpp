#include <Caesar.h>

#include <iostream>
#include <stdexcept>
#include <string>

// An exception thrown inside the C++ runtime, a DLL on Windows, must reach
// the host: what carries it across (the runtime's unwind tables) has to
// survive however the runtime was shipped.
static bool exceptionReachesHost(const std::string& text)
{
    try {
        static_cast<void>(text.at(text.size()));
    } catch (const std::out_of_range&) {
        return true;
    }
    return false;
}

int main()
{
    Caesar cipher;
    const std::string secret = cipher.encode(13, "Attack at dawn");
    const std::string plain = cipher.decode(13, secret);
    std::cout << secret << '\n';
    const bool ciphered = secret == "Nggnpx ng qnja" && plain == "Attack at dawn";
    return ciphered && exceptionReachesHost(secret) ? 0 : 1;
}
