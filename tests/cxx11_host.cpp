// A host written in C++11: the public header must compile and work there.
#include <Caesar.h>

#include <cstdio>
#include <string>

int main()
{
    Caesar cipher;
    const std::string secret = cipher.encode(3, "Hello, World!");
    const std::string plain = cipher.decode(3, secret);
    if (secret != "Khoor, Zruog!" || plain != "Hello, World!" || cipher.getShift() != 3) {
        std::fprintf(stderr, "unexpected result: '%s' '%s'\n", secret.c_str(), plain.c_str());
        return 1;
    }
    return 0;
}
