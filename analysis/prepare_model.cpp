// caesar_prepare_model MODEL_FILE OUTPUT
//
// Writes the prepared form of a model file (see prepared_model.h): the file
// read as LanguageModel::deserialize reads it, and the tables of its spelling
// and its words as deserialize builds them. A program of the machine that builds,
// even when the program it builds is for another: the form is the same on
// every machine, so nothing of the target need run here.
#include "model_file.h"
#include "prepared_model.h"
#include "spelling_model.h"
#include "word_table.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: caesar_prepare_model MODEL_FILE OUTPUT\n";
        return 2;
    }
    namespace detail = caesar::analysis::detail;
    try {
        std::ifstream in(argv[1], std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        if (!in) {
            throw std::runtime_error(std::string("cannot read ") + argv[1]);
        }
        detail::ModelCounts counts = detail::readModelFile(bytes);
        const detail::SpellingModel spelling(counts.trigrams);
        const detail::WordTable words(counts.words);
        std::ofstream out(argv[2], std::ios::binary);
        out << detail::writePreparedModel(
            {counts.letters, spelling.views(), words.views(), detail::otherLetterCounts(words)});
        if (!out.flush()) {
            throw std::runtime_error(std::string("cannot write ") + argv[2]);
        }
    } catch (const std::exception& error) {
        std::cerr << "caesar_prepare_model: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
