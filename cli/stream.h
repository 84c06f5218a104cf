// Enciphering or deciphering inputs to standard output as they arrive.

#ifndef CAESAR_CLI_STREAM_H
#define CAESAR_CLI_STREAM_H

#include <string>
#include <vector>

namespace stream {

// What the functions below return, instead of an exit status, once they
// have reported a failed write: it ends the work at once, and there is no
// point in closing the output.
constexpr int outputFailed = -1;

// Transforms each input in order ("-" is standard input) to standard
// output, reporting what fails. Returns the exit status, or outputFailed.
int transformInputs(const std::vector<std::string>& names, int shift, bool decode);

// Writes a text such as --help to standard output: EXIT_SUCCESS, or
// outputFailed.
int writeText(const std::string& text);

// Flushes and closes standard output, so that a failure of the last write is
// seen, and reports it. A standard output that was never open is fine when
// nothing was written to it.
bool closeOutput();

} // namespace stream

#endif
