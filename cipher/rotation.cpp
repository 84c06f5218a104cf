#include "rotation.h"

namespace caesar_detail {

#if defined(CAESAR_HAVE_X86_KERNELS)

// Reads the feature word that the GCC runtime fills in once at load time;
// the library itself keeps no state for the choice.
bool cpuHasAvx2()
{
    return __builtin_cpu_supports("avx2") != 0;
}

void rotate(const unsigned char* in, unsigned char* out, std::size_t size, int offset)
{
    if (cpuHasAvx2()) {
        rotateAvx2(in, out, size, offset);
    } else {
        rotateSse2(in, out, size, offset);
    }
}

#else

void rotate(const unsigned char* in, unsigned char* out, std::size_t size, int offset)
{
    rotatePortable(in, out, size, offset);
}

#endif

} // namespace caesar_detail
