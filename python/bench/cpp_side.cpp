// The C++ side of the Python binding's benchmark (python/bench/compare.py):
// what the binding's calls cost when a C++ host makes them itself.
//   caesar_python_bench_cpp MESSAGE REPETITIONS
// prints, as "name seconds" lines, the median time of
//  - encode_100mb: Caesar::encode(3, text) on 100 MB of bytes, the text
//    copied in as the by-value argument and the result returned;
//  - crack_line: breaking MESSAGE (in English) as crack() does: a Breaker,
//    its ranking of the first part, and the text deciphered with the winner.
#include <Caesar.h>
#include <caesar/analysis.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

template <typename Work>
double median(int repetitions, int inner, Work work)
{
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        const auto start = std::chrono::steady_clock::now();
        for (int j = 0; j < inner; ++j) {
            work();
        }
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        times.push_back(spent.count() / inner);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s MESSAGE REPETITIONS\n", argv[0]);
        return 2;
    }
    const std::string message = argv[1];
    const int repetitions = std::atoi(argv[2]);

    std::string text;
    const std::string sample = "It was the best of times, it was the worst of times; 1859.\n";
    while (text.size() < 100'000'000) {
        text += sample;
    }
    text.resize(100'000'000);
    Caesar cipher;
    std::size_t sink = 0;
    std::printf("encode_100mb %.9f\n",
                median(repetitions, 1, [&] { sink += cipher.encode(3, text).size(); }));

    const std::vector<const caesar::analysis::LanguageModel*> models =
        caesar::analysis::Breaker::builtInModels("en");
    std::printf("crack_line %.9f\n", median(repetitions, 2000, [&] {
                    const caesar::analysis::Breaker breaker(models);
                    const caesar::analysis::Broken broken = breaker.breakFirstPart(message);
                    Caesar decipher;
                    sink += decipher.decode(broken.candidates.front().shift, message).size();
                }));
    return sink == 0 ? 1 : 0;
}
