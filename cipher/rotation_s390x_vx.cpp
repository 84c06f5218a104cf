// Everything in this file, the shared loop and the headers' inline functions
// included, is built for z13, the first machine with the vector facility, so
// that the rest of the library stays runnable on older CPUs. A target
// attribute on the kernel alone would not do: GCC inlines no function built
// for the baseline into one built for z13. Hence a pragma, ahead of every
// header.
#if defined(__GNUC__) && !defined(__clang__) && defined(__s390x__)
#pragma GCC target("arch=z13")
#endif

#include "rotation.h"

#if defined(CAESAR_HAVE_S390X_VX_KERNEL)

#include "byte_rotation.h"

namespace caesar::detail {

void rotateS390xVx(const unsigned char* __restrict in, unsigned char* __restrict out,
                   std::size_t size, int offset)
{
    rotateBytes(in, out, size, offset);
}

} // namespace caesar::detail

#endif // CAESAR_HAVE_S390X_VX_KERNEL
