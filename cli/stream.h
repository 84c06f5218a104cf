// Reading the inputs, in order, as one text, and writing to standard output
// as they arrive.

#ifndef CAESAR_CLI_STREAM_H
#define CAESAR_CLI_STREAM_H

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace caesar::cli::stream {

// What the functions below return, instead of an exit status, once they
// have reported a failed write: it ends the work at once, and there is no
// point in closing the output.
constexpr int outputFailed = -1;

// How much of the input a shift is chosen from: enough for any language
// model to be sure, little enough to hold in memory and rank at once.
constexpr std::size_t firstPartSize = std::size_t{64} * 1024;

// Transforms each input in order ("-" is standard input) to standard
// output, reporting what fails. Returns the exit status, or outputFailed.
int transformInputs(const std::vector<std::string>& names, int shift, bool decode);

// Reads the first part of the inputs as one text (all of them, when they
// are shorter), has chooseShift pick a shift from it, and deciphers with
// that shift the first part and then the rest as it arrives. Inputs that
// cannot be read are reported and left out. Returns the exit status, or
// outputFailed.
int decipherWithChosenShift(const std::vector<std::string>& names,
                            const std::function<int(std::string_view firstPart)>& chooseShift);

// Reads the first part of the inputs as one text into firstPart, and no
// more of them. Returns the exit status of the reading.
int readFirstPart(const std::vector<std::string>& names, std::string& firstPart);

// Reads a whole named file into text; false, with the cause in errno, when
// it cannot be read.
bool readFile(const std::string& name, std::string& text);

// Writes a text such as --help to standard output: EXIT_SUCCESS, or
// outputFailed.
int writeText(const std::string& text);

// Flushes and closes standard output, so that a failure of the last write is
// seen, and reports it. A standard output that was never open is fine when
// nothing was written to it.
bool closeOutput();

} // namespace caesar::cli::stream

#endif
