// A DLL that uses the library as any host DLL would; the load test reaches
// the library's string operations through it.
#include <Caesar.h>

#include <string>

// Returns 1 if a round trip through a Caesar object gives back its text.
extern "C" __declspec(dllexport) int caesarProbeRoundTrip(int shift, int length)
{
    std::string text;
    for (int i = 0; i < length; ++i) {
        text.push_back(static_cast<char>(i * 37 + shift));
    }
    Caesar cipher;
    const std::string secret = cipher.encode(shift, text);
    const bool ok = secret.size() == text.size() && cipher.decode(shift, secret) == text &&
                    cipher.getShift() == shift % 26 && cipher.getInput() == secret;
    cipher.reset();
    return ok && cipher.getOutput().empty() ? 1 : 0;
}
