#include "rotation.h"

#if defined(CAESAR_HAVE_S390X_VX_KERNEL)
#include <sys/auxv.h>
#endif

namespace caesar::detail {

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

#elif defined(CAESAR_HAVE_S390X_VX_KERNEL)

// The kernel's word of hardware capabilities, which glibc keeps from load
// time: it lists the vector facility only where the kernel also saves the
// vector registers. The library itself keeps no state for the choice.
bool cpuHasS390xVx()
{
    return (getauxval(AT_HWCAP) & HWCAP_S390_VXRS) != 0;
}

void rotate(const unsigned char* in, unsigned char* out, std::size_t size, int offset)
{
    if (cpuHasS390xVx()) {
        rotateS390xVx(in, out, size, offset);
    } else {
        rotatePortable(in, out, size, offset);
    }
}

#elif defined(CAESAR_HAVE_WASM_SIMD128_KERNEL)

void rotate(const unsigned char* in, unsigned char* out, std::size_t size, int offset)
{
    rotateWasmSimd128(in, out, size, offset);
}

#else

void rotate(const unsigned char* in, unsigned char* out, std::size_t size, int offset)
{
    rotatePortable(in, out, size, offset);
}

#endif

} // namespace caesar::detail
