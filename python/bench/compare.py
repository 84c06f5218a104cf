"""The Python binding beside the C++ it calls: caesar.encode on 100 MB of
bytes against Caesar::encode, and caesar.crack of a one-line message against
the same breaking in C++ (python/bench/cpp_side.cpp), medians of each; and
what threads gain, the GIL released around the work.

    compare.py CPP_SIDE PACKAGE_DIR [REPETITIONS]

The goals: encode at least 80% of the library's own throughput, the copies
into and out of Python included; crack within 20 microseconds of C++.
"""

import statistics
import subprocess
import sys
import threading
import time

MESSAGE = "Wkh vkls vdlov dw gdzq iurp wkh qruwk kduerxu"


def median(repetitions, inner, work):
    times = []
    for _ in range(repetitions):
        start = time.perf_counter()
        for _ in range(inner):
            work()
        times.append((time.perf_counter() - start) / inner)
    return statistics.median(times)


def main():
    cpp_side, package_dir = sys.argv[1], sys.argv[2]
    repetitions = int(sys.argv[3]) if len(sys.argv) > 3 else 11
    sys.path.insert(0, package_dir)
    import caesar

    done = subprocess.run([cpp_side, MESSAGE, str(repetitions)], capture_output=True, text=True, check=True)
    cpp = {name: float(value) for name, value in (line.split() for line in done.stdout.splitlines())}

    line = "It was the best of times, it was the worst of times; 1859.\n".encode()
    text = (line * (100_000_000 // len(line) + 1))[:100_000_000]
    python = {
        "encode_100mb": median(repetitions, 1, lambda: caesar.encode(text, 3)),
        "crack_line": median(repetitions, 2000, lambda: caesar.crack(MESSAGE)),
    }

    cpp_rate = 100 / cpp["encode_100mb"]
    python_rate = 100 / python["encode_100mb"]
    share = python_rate / cpp_rate
    print("                                       C++        Python")
    print(f"encode, 100 MB of bytes (MB/s)   {cpp_rate:10.0f}    {python_rate:10.0f}"
          f"   {share:.0%} of C++ (goal: at least 80%)")
    extra = (python["crack_line"] - cpp["crack_line"]) * 1e6
    print(f"crack, one line (microseconds)   {cpp['crack_line'] * 1e6:10.1f}    "
          f"{python['crack_line'] * 1e6:10.1f}   {extra:+.1f} (goal: within 20)")

    # Threads: 8 texts broken one after another, then each in its own thread.
    texts = [caesar.encode("The ship sails at dawn from the north harbour. " * 1300, i) for i in range(8)]

    def crack_all():
        for t in texts:
            caesar.crack(t, language="auto")

    def crack_threads():
        threads = [threading.Thread(target=caesar.crack, args=(t,), kwargs={"language": "auto"}) for t in texts]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()

    alone = median(5, 1, crack_all)
    together = median(5, 1, crack_threads)
    print(f"crack of 8 texts of 60 KB in 9 languages: {alone * 1e3:.0f} ms in one thread, "
          f"{together * 1e3:.0f} ms in 8 ({alone / together:.1f} times as fast)")
    met = share >= 0.8 and extra <= 20
    print("goals met" if met else "GOALS MISSED")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
