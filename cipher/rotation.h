// Internal interface of the letter rotation. Not installed, not exported.
//
// Every kernel has the same contract: it writes to out[0, size) the bytes of
// in[0, size) with each ASCII letter moved `offset` places along its own
// alphabet, wrapping at the ends, and every other byte copied unchanged.
// offset lies within -25..25. The two ranges must not overlap, not even
// exactly: the vector kernels' last block overlaps the one before it and, in
// place, would rotate those bytes twice; the portable kernel declares its
// pointers __restrict.
//
// rotate() is the one place that chooses a kernel; the others are declared
// here so that the tests can hold each of them against the same reference.
#ifndef CAESAR_ROTATION_H
#define CAESAR_ROTATION_H

#include <cstddef>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(_M_X64))
#define CAESAR_HAVE_X86_KERNELS 1
#endif

// s390x has vector registers from z13 on, which Debian's baseline predates.
#if defined(__GNUC__) && !defined(__clang__) && defined(__s390x__) && defined(__linux__)
#define CAESAR_HAVE_S390X_VX_KERNEL 1
#endif

// Only where the module is built with WebAssembly's SIMD instructions, which
// an engine either supports or refuses to load the module for.
#if defined(__wasm_simd128__)
#define CAESAR_HAVE_WASM_SIMD128_KERNEL 1
#endif

namespace caesar::detail {

using Kernel = void (*)(const unsigned char* in, unsigned char* out, std::size_t size, int offset);

// Chooses the fastest kernel that this CPU can run, on every call.
void rotate(const unsigned char* in, unsigned char* out, std::size_t size, int offset);

// Plain C++ that the compiler vectorises for whatever the target offers.
void rotatePortable(const unsigned char* in, unsigned char* out, std::size_t size, int offset);

#if defined(CAESAR_HAVE_X86_KERNELS)
// SSE2 is part of x86-64 itself, so this kernel runs on every such CPU.
void rotateSse2(const unsigned char* in, unsigned char* out, std::size_t size, int offset);

// Only for CPUs that report AVX2 (see cpuHasAvx2()).
void rotateAvx2(const unsigned char* in, unsigned char* out, std::size_t size, int offset);

bool cpuHasAvx2();
#endif

#if defined(CAESAR_HAVE_S390X_VX_KERNEL)
// The portable kernel's loop built for the vector facility; only for CPUs
// that report it (see cpuHasS390xVx()).
void rotateS390xVx(const unsigned char* in, unsigned char* out, std::size_t size, int offset);

bool cpuHasS390xVx();
#endif

#if defined(CAESAR_HAVE_WASM_SIMD128_KERNEL)
void rotateWasmSimd128(const unsigned char* in, unsigned char* out, std::size_t size, int offset);
#endif

// Internal linkage, like everything defined in the kernels' headers: a file
// built for a newer instruction set compiles its own copy, which must never
// stand in for another file's.
namespace {

// The rotation as a number of steps forward, 0..25: moving back by n is
// moving forward by 26 - n.
inline unsigned forwardSteps(int offset)
{
    return static_cast<unsigned>(offset < 0 ? offset + 26 : offset);
}

} // namespace

} // namespace caesar::detail

#endif // CAESAR_ROTATION_H
