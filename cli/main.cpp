// caesar: enciphers or deciphers files or standard input with the Caesar
// cipher, through the public interface of the library.
//
// Exit status: 0 on success, 1 when an input could not be read or the output
// could not be written, 2 on a usage error.

#include <Caesar.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

#ifndef CAESAR_VERSION
#define CAESAR_VERSION "unknown"
#endif

namespace {

const char* const programName = "caesar";

// Large enough that per-chunk overhead vanishes, small enough to stay in
// cache. It falls one heap-block header short of 64 KiB so that the strings
// of this size, which lie side by side on the heap, keep the same alignment
// within a page: some CPUs copy several times slower between buffers that lie
// a few bytes apart modulo a page.
constexpr std::size_t chunkSize = 64 * 1024 - 16;

struct Options {
    bool decode = false;
    int shift = 3;
    std::vector<std::string> files;
};

enum class ParseResult { run, exitSuccess, usageError };

void printUsageHint()
{
    std::fprintf(stderr, "Try '%s --help' for more information.\n", programName);
}

void usageError(const char* format, const char* detail)
{
    std::fprintf(stderr, "%s: ", programName);
    std::fprintf(stderr, format, detail);
    std::fputc('\n', stderr);
    printUsageHint();
}

// Output of --help and --version goes to standard output; a failure to write
// it is reported like any other write failure, when stdout is closed.
void printHelp()
{
    std::printf("Usage: %s [OPTION]... [FILE]...\n"
                "Encipher each FILE with the Caesar cipher, or decipher it with -d,\n"
                "and write the result to standard output.\n"
                "With no FILE, or when FILE is -, read standard input.\n"
                "\n"
                "Only the ASCII letters A-Z and a-z change; every other byte passes\n"
                "through unchanged, so binary input is safe.\n"
                "\n"
                "  -d, --decode     decipher instead of encipher\n"
                "  -s, --shift=N    move letters N places; N is any integer within the\n"
                "                   range of int, reduced modulo 26 (default 3)\n"
                "      --help       display this help and exit\n"
                "      --version    output version information and exit\n"
                "\n"
                "Exit status: 0 on success, 1 if an input could not be read or the output\n"
                "could not be written, 2 on a usage error.\n"
                "\n"
                "Example: echo 'Hello' | %s -s 13 | %s -d -s 13\n",
                programName, programName, programName);
}

void printVersion()
{
    std::printf("%s %s\n", programName, CAESAR_VERSION);
}

// Accepts an optional sign followed by decimal digits, nothing else, within
// the range of int. strtoll alone would also skip leading blanks.
bool parseShift(const char* text, int& shift)
{
    if (*text == '\0' || !(*text == '-' || *text == '+' || (*text >= '0' && *text <= '9'))) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < INT_MIN || value > INT_MAX) {
        return false;
    }
    shift = static_cast<int>(value);
    return true;
}

bool takeShift(const char* text, Options& options)
{
    if (!parseShift(text, options.shift)) {
        usageError("invalid shift '%s': expected a whole number within the range of int", text);
        return false;
    }
    return true;
}

// Options may come before, between or after the files; "--" ends them.
ParseResult parseArguments(int argc, char** argv, Options& options)
{
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        if (optionsEnded || arg[0] != '-' || arg[1] == '\0') {
            options.files.emplace_back(arg);
            continue;
        }
        if (arg[1] == '-') {
            const char* name = arg + 2;
            if (*name == '\0') {
                optionsEnded = true;
            } else if (std::strcmp(name, "decode") == 0) {
                options.decode = true;
            } else if (std::strcmp(name, "shift") == 0) {
                if (i + 1 == argc) {
                    usageError("option '%s' requires an argument", "--shift");
                    return ParseResult::usageError;
                }
                if (!takeShift(argv[++i], options)) {
                    return ParseResult::usageError;
                }
            } else if (std::strncmp(name, "shift=", 6) == 0) {
                if (!takeShift(name + 6, options)) {
                    return ParseResult::usageError;
                }
            } else if (std::strcmp(name, "help") == 0) {
                printHelp();
                return ParseResult::exitSuccess;
            } else if (std::strcmp(name, "version") == 0) {
                printVersion();
                return ParseResult::exitSuccess;
            } else {
                usageError("unrecognized option '%s'", arg);
                return ParseResult::usageError;
            }
            continue;
        }
        // A cluster of short options, such as -d, -ds5 or -s -5.
        for (const char* p = arg + 1; *p != '\0'; ++p) {
            if (*p == 'd') {
                options.decode = true;
            } else if (*p == 's') {
                const char* value = p + 1;
                if (*value == '\0') {
                    if (i + 1 == argc) {
                        usageError("option requires an argument -- '%s'", "s");
                        return ParseResult::usageError;
                    }
                    value = argv[++i];
                }
                if (!takeShift(value, options)) {
                    return ParseResult::usageError;
                }
                break;
            } else {
                const char unknown[2] = {*p, '\0'};
                usageError("invalid option -- '%s'", unknown);
                return ParseResult::usageError;
            }
        }
    }
    if (options.files.empty()) {
        options.files.emplace_back("-");
    }
    return ParseResult::run;
}

enum class StreamResult { ok, readFailed, writeFailed };

// The error of the write that just failed. Windows reports a pipe whose
// reader has gone as EINVAL, with the cause only in GetLastError(); it is
// EPIPE here, as elsewhere.
int lastWriteError()
{
    const int error = errno;
#if defined(_WIN32)
    const DWORD cause = GetLastError();
    if (cause == ERROR_NO_DATA || cause == ERROR_BROKEN_PIPE || cause == ERROR_PIPE_NOT_CONNECTED) {
        return EPIPE;
    }
#endif
    return error != 0 ? error : EIO;
}

// Transforms one input to standard output, a chunk at a time. The cipher
// works byte by byte, so the chunks join up to exactly the result for the
// whole input, while memory stays bounded whatever the input's size.
StreamResult transformStream(std::FILE* in, Caesar& cipher, bool decode, int& error)
{
    for (;;) {
        std::string chunk(chunkSize, '\0');
        const std::size_t got = std::fread(&chunk[0], 1, chunk.size(), in);
        if (got != 0) {
            chunk.resize(got);
            cipher.setInput(std::move(chunk));
            const std::string out = decode ? cipher.decode() : cipher.encode();
            if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size()) {
                error = lastWriteError();
                return StreamResult::writeFailed;
            }
        }
        if (got < chunkSize) {
            if (std::ferror(in)) {
                error = errno != 0 ? errno : EIO;
                return StreamResult::readFailed;
            }
            if (std::feof(in)) {
                return StreamResult::ok;
            }
        }
    }
}

// A reader that went away is not worth a message: the default SIGPIPE ends
// the process quietly, and where that signal is ignored or absent the write
// fails with EPIPE, which ends it just as quietly, though not successfully.
int reportWriteFailure(int error)
{
    if (error != EPIPE) {
        std::fprintf(stderr, "%s: write error: %s\n", programName, std::strerror(error));
    }
    return EXIT_FAILURE;
}

// Flushes and closes standard output so that a failure of the last write is
// seen. Closing a stdout that was never open is fine when nothing was written.
bool closeStdout()
{
    if (std::fflush(stdout) != 0) {
        return false;
    }
    errno = 0;
    if (std::fclose(stdout) != 0 && errno != EBADF) {
        return false;
    }
    return true;
}

// What run() returns once a failed write has been reported.
constexpr int writeFailedStatus = -1;

int run(const Options& options)
{
    Caesar cipher;
    cipher.setShift(options.shift);

    int status = EXIT_SUCCESS;
    for (const std::string& name : options.files) {
        const bool isStdin = name == "-";
        std::FILE* in = isStdin ? stdin : std::fopen(name.c_str(), "rb");
        if (in == nullptr) {
            std::fprintf(stderr, "%s: %s: %s\n", programName, name.c_str(), std::strerror(errno));
            status = EXIT_FAILURE;
            continue;
        }
        errno = 0;
        int error = 0;
        const StreamResult result = transformStream(in, cipher, options.decode, error);
        if (isStdin) {
            std::clearerr(stdin);
        } else {
            std::fclose(in);
        }
        if (result == StreamResult::writeFailed) {
            reportWriteFailure(error);
            return writeFailedStatus;
        }
        if (result == StreamResult::readFailed) {
            std::fprintf(stderr, "%s: %s: %s\n", programName, name.c_str(), std::strerror(error));
            status = EXIT_FAILURE;
        }
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
#if defined(_WIN32)
    // Bytes pass through unchanged: no newline translation on either side.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    int status;
    try {
        Options options;
        switch (parseArguments(argc, argv, options)) {
        case ParseResult::usageError:
            return 2;
        case ParseResult::exitSuccess:
            status = EXIT_SUCCESS;
            break;
        case ParseResult::run:
        default:
            status = run(options);
            if (status == writeFailedStatus) {
                return EXIT_FAILURE;
            }
            break;
        }
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", programName);
        return EXIT_FAILURE;
    }
    errno = 0;
    if (!closeStdout()) {
        return reportWriteFailure(lastWriteError());
    }
    return status;
}
