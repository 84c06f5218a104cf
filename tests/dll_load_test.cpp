// Loads the DLL at run time with LoadLibrary, uses it from threads that start
// and end while it is loaded, and frees it, several times over: the process
// and thread notifications all reach its entry point, and the library works
// between them. This program does not link the DLL, so freeing it unloads it.
#include <Caesar.h>

#include <windows.h>

#include <cstdio>
#include <thread>
#include <vector>

namespace {

const char* const exportedNames[] = {
    "_ZN6CaesarC1Ev",
    "_ZN6CaesarC2Ev",
    "_ZN6CaesarD1Ev",
    "_ZN6CaesarD2Ev",
    "_ZN6Caesar8setInputENSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE",
    "_ZNK6Caesar8getInputB5cxx11Ev",
    "_ZN6Caesar8setShiftEi",
    "_ZNK6Caesar8getShiftEv",
    "_ZNK6Caesar9getOutputB5cxx11Ev",
    "_ZN6Caesar6encodeB5cxx11Ev",
    "_ZN6Caesar6encodeEiNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE",
    "_ZN6Caesar6decodeB5cxx11Ev",
    "_ZN6Caesar6decodeEiNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE",
    "_ZN6Caesar5resetEv",
};

using Constructor = void (*)(void*);
using Destructor = void (*)(void*);
using SetShift = void (*)(void*, int);
using GetShift = int (*)(const void*);
using RoundTrip = int (*)(int, int);

template <typename Function>
Function lookUp(HMODULE module, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

bool fail(const char* what)
{
    std::fprintf(stderr, "FAIL: %s (error %lu)\n", what, GetLastError());
    return false;
}

bool loadUseAndFree()
{
    HMODULE library = LoadLibraryA("libcaesar.dll");
    if (library == nullptr) {
        return fail("LoadLibrary(libcaesar.dll)");
    }
    for (const char* name : exportedNames) {
        if (GetProcAddress(library, name) == nullptr) {
            std::fprintf(stderr, "missing export %s\n", name);
            return fail("GetProcAddress");
        }
    }

    // Members that take and return only scalars can be called directly.
    const auto construct = lookUp<Constructor>(library, "_ZN6CaesarC1Ev");
    const auto destroy = lookUp<Destructor>(library, "_ZN6CaesarD1Ev");
    const auto setShift = lookUp<SetShift>(library, "_ZN6Caesar8setShiftEi");
    const auto getShift = lookUp<GetShift>(library, "_ZNK6Caesar8getShiftEv");
    alignas(Caesar) unsigned char storage[sizeof(Caesar)];
    construct(storage);
    setShift(storage, -29);
    const int shift = getShift(storage);
    destroy(storage);
    if (shift != -3) {
        return fail("setShift(-29) through GetProcAddress");
    }

    // The string members through a DLL that links the library, from threads
    // that start and end while both are loaded.
    HMODULE probe = LoadLibraryA("caesar_probe.dll");
    if (probe == nullptr) {
        return fail("LoadLibrary(caesar_probe.dll)");
    }
    const auto roundTrip = lookUp<RoundTrip>(probe, "caesarProbeRoundTrip");
    if (roundTrip == nullptr) {
        return fail("GetProcAddress(caesarProbeRoundTrip)");
    }
    std::vector<int> results(8, 0);
    for (int wave = 0; wave < 3; ++wave) {
        std::vector<std::thread> threads;
        for (std::size_t t = 0; t < results.size(); ++t) {
            threads.emplace_back([&results, roundTrip, t, wave] {
                int ok = 1;
                for (int i = 0; i < 200; ++i) {
                    ok &= roundTrip(static_cast<int>(t) * 7 + wave - 30, i * 13);
                }
                results[t] = ok;
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        for (int ok : results) {
            if (ok != 1) {
                return fail("a round trip on a thread");
            }
        }
    }

    if (!FreeLibrary(probe) || !FreeLibrary(library)) {
        return fail("FreeLibrary");
    }
    if (GetModuleHandleA("libcaesar.dll") != nullptr) {
        return fail("libcaesar.dll is still loaded after FreeLibrary");
    }
    return true;
}

} // namespace

int main()
{
    for (int cycle = 0; cycle < 3; ++cycle) {
        if (!loadUseAndFree()) {
            std::fprintf(stderr, "in load cycle %d\n", cycle);
            return 1;
        }
    }
    std::puts("libcaesar.dll loaded, used from threads and freed, three times");
    return 0;
}
