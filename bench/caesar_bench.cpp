// Throughput of Caesar's transformations beside two baselines measured in the
// same run:
//
//  - floor: the least work the interface forces on any implementation of the
//    one-call form: copy the text into a fresh string (the by-value argument)
//    and release the string it replaces, copy its bytes once into storage that
//    persists between calls (as `output` does), and copy that storage into a
//    fresh string (the returned copy). Its allocation pattern is the
//    library's, so neither side is flattered by memory that the allocator
//    keeps or hands back to the system.
//  - per-byte: a straightforward implementation that classifies each byte
//    with <cctype>, reads it through the checked accessor and appends it
//    alone.
//
// After the usual report it prints each figure's time as a multiple of the
// floor's at the same size (for repeated runs, of the medians).

#include <Caesar.h>

#include <benchmark/benchmark.h>

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

const std::vector<std::int64_t> sizes = {16,       1 << 10,  64 << 10, 1 << 20,
                                         16 << 20, 64 << 20, 256 << 20};

std::string makeText(std::size_t size)
{
    static const char sample[] =
        "It was the best of times, it was the worst of times; 1859, A Tale of Two Cities.\n";
    std::string text;
    text.reserve(size);
    while (text.size() < size) {
        text.append(sample, std::min(sizeof sample - 1, size - text.size()));
    }
    return text;
}

std::size_t sizeOf(const benchmark::State& state)
{
    return static_cast<std::size_t>(state.range(0));
}

void finish(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

// encode() or decode() on a text stored once.
template <std::string (Caesar::*transform)()>
void stored(benchmark::State& state)
{
    Caesar cipher;
    cipher.setShift(3);
    cipher.setInput(makeText(sizeOf(state)));
    for (auto _ : state) {
        std::string result = (cipher.*transform)();
        benchmark::DoNotOptimize(result.data());
    }
    finish(state);
}

// A one-call form, the text passed by value on every call.
template <typename Cipher, std::string (Cipher::*transform)(int, std::string)>
void oneCall(benchmark::State& state)
{
    const std::string text = makeText(sizeOf(state));
    Cipher cipher;
    for (auto _ : state) {
        std::string result = (cipher.*transform)(3, text);
        benchmark::DoNotOptimize(result.data());
    }
    finish(state);
}

void floorOneCall(benchmark::State& state)
{
    const std::size_t size = sizeOf(state);
    const std::string text = makeText(size);
    std::string input;
    std::string persistent(size, '\0');
    for (auto _ : state) {
        std::string argument = text;
        input = std::move(argument);
        std::memcpy(&persistent[0], input.data(), size);
        std::string result = persistent;
        benchmark::DoNotOptimize(result.data());
        benchmark::ClobberMemory();
    }
    finish(state);
}

// The transformation as plainly as it can be written.
class PerByteCaesar {
public:
    // The steps copy the text once more into the object, as setInput(text) does.
    // cppcheck-suppress passedByValue
    std::string encode(int newShift, std::string text)
    {
        shift = newShift % 26;
        input = text; // NOLINT(performance-unnecessary-value-param)
        output = "";
        for (int i = 0; i < static_cast<int>(input.size()); ++i) {
            const unsigned char c =
                static_cast<unsigned char>(input.at(static_cast<std::size_t>(i)));
            int v = c;
            if (std::isupper(c)) {
                v = c + shift;
                v = v < 'A' ? v + 26 : v > 'Z' ? v - 26 : v;
            } else if (std::islower(c)) {
                v = c + shift;
                v = v < 'a' ? v + 26 : v > 'z' ? v - 26 : v;
            }
            output += static_cast<char>(v);
        }
        return output;
    }

private:
    std::string input;
    std::string output;
    int shift = 0;
};

const char* const floorName = "floor";

// Prints the usual console report, then the ratios to the floor.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                continue;
            }
            // With repetitions keep the medians; without, the single runs.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") {
                continue;
            }
            times[run.run_name.function_name][std::stoll(run.run_name.args)] =
                run.GetAdjustedRealTime();
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto floor = times.find(floorName);
        if (floor == times.end()) {
            return;
        }
        std::printf("\nTime per call as a multiple of the floor's (lower is better):\n");
        std::printf("%-22s", "");
        for (const auto& size : floor->second) {
            std::printf("%12lld", size.first);
        }
        std::printf("\n");
        for (const auto& benchmark : times) {
            std::printf("%-22s", benchmark.first.c_str());
            for (const auto& size : floor->second) {
                const auto time = benchmark.second.find(size.first);
                if (time == benchmark.second.end()) {
                    std::printf("%12s", "-");
                } else {
                    std::printf("%12.2f", time->second / size.second);
                }
            }
            std::printf("\n");
        }
    }

private:
    std::map<std::string, std::map<long long, double>> times;
};

} // namespace

int main(int argc, char** argv)
{
#if defined(__GLIBC__)
    // Keep freed memory in the process. Otherwise glibc hands it back to the
    // system between calls, and whichever benchmark's allocations happen to
    // fall at the top of the heap page-faults on every call. Texts above the
    // largest threshold glibc allows (32 MiB) are still mapped afresh, by
    // every benchmark alike.
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
#endif
    const std::pair<const char*, void (*)(benchmark::State&)> benchmarks[] = {
        {"encode()", stored<&Caesar::encode>},
        {"decode()", stored<&Caesar::decode>},
        {"encode(shift,text)", oneCall<Caesar, &Caesar::encode>},
        {"decode(shift,text)", oneCall<Caesar, &Caesar::decode>},
        {floorName, floorOneCall},
        {"per-byte", oneCall<PerByteCaesar, &PerByteCaesar::encode>},
    };
    for (const auto& entry : benchmarks) {
        auto* registered = benchmark::RegisterBenchmark(entry.first, entry.second);
        for (std::int64_t size : sizes) {
            registered->Arg(size);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
