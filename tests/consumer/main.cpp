#include <Caesar.h>

#include <iostream>
#include <string>

int main()
{
    Caesar cipher;
    const std::string secret = cipher.encode(13, "Attack at dawn");
    const std::string plain = cipher.decode(13, secret);
    std::cout << secret << '\n';
    return secret == "Nggnpx ng qnja" && plain == "Attack at dawn" ? 0 : 1;
}
