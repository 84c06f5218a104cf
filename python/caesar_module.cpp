// caesar._caesar: the cipher (libcaesar's Caesar class) and the analysis's one
// breaking entry, for the package caesar (python/caesar/__init__.py), which
// gives the functions their signatures and documents them.
//
// Texts come in as a str (its UTF-8, which CPython keeps with the str) or as
// any bytes-like object (its buffer, read in place), and go out as the same
// kind: str or bytes. Long work runs without the GIL, on bytes that the
// argument keeps alive; a Caesar object and a crack_lines iterator are each
// guarded so that two threads never run one at once.
#include <Caesar.h>
#include <caesar/analysis.h>

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace py = pybind11;
namespace analysis = caesar::analysis;

namespace {

// The type's name as CPython records it, used to tell the caller what was passed in messages of
// refusal.
std::string typeName(py::handle object)
{
    return Py_TYPE(object.ptr())->tp_name;
}

// The bytes of a text argument, readable without the GIL for as long as this
// lives (a buffer is held, so a bytearray cannot be resized meanwhile).
class TextArgument {
public:
    // A str is tried first, then the buffer protocol; `what` names the argument in the error. When
    // this throws, the destructor does not run, which leaks nothing because held_ is set only
    // after the buffer has been obtained.
    TextArgument(py::handle object, const char* what)
        : object_(py::reinterpret_borrow<py::object>(object))
    {
        if (PyUnicode_Check(object.ptr())) {
            Py_ssize_t size = 0;
            const char* data = PyUnicode_AsUTF8AndSize(object.ptr(), &size);
            if (data == nullptr) {
                throw py::error_already_set();
            }
            bytes_ = std::string_view(data, static_cast<std::size_t>(size));
            isStr_ = true;
        } else if (PyObject_CheckBuffer(object.ptr())) {
            // PyBUF_SIMPLE asks for plain contiguous bytes and does not ask for write access, so
            // read-only objects such as bytes are accepted.
            if (PyObject_GetBuffer(object.ptr(), &view_, PyBUF_SIMPLE) != 0) {
                throw py::error_already_set();
            }
            held_ = true;
            bytes_ = std::string_view(static_cast<const char*>(view_.buf),
                                      static_cast<std::size_t>(view_.len));
        } else {
            throw py::type_error(std::string(what) + " must be str or a bytes-like object, not " +
                                 typeName(object));
        }
    }
    // A copy would release the same buffer view a second time.
    TextArgument(const TextArgument&) = delete;
    TextArgument& operator=(const TextArgument&) = delete;
    ~TextArgument()
    {
        // PyBuffer_Release needs the GIL. A caller that drops the GIL must therefore have it back
        // before its TextArgument is destroyed, which declaring the release after the argument
        // ensures.
        if (held_) {
            PyBuffer_Release(&view_);
        }
    }

    std::string_view bytes() const { return bytes_; }
    bool isStr() const { return isStr_; }
    // A str held by reference: its bytes never change.
    bool isAsciiStr() const { return isStr_ && PyUnicode_IS_ASCII(object_.ptr()); }
    const py::object& object() const { return object_; }

private:
    // For a str this reference keeps alive the UTF-8 that CPython caches with the object; for a
    // buffer the view holds the memory. bytes_ only points into one of the two, so it must not
    // outlive this object.
    py::object object_;
    std::string_view bytes_;
    Py_buffer view_{};
    bool held_ = false;
    bool isStr_ = false;
};

// Bytes as a str (UTF-8, which rotating ASCII letters keeps valid) or bytes.
py::object textOf(std::string_view bytes, bool asStr)
{
    // "strict" makes bytes that are not valid UTF-8 raise a Python error instead of being
    // replaced.
    PyObject* result =
        asStr ? PyUnicode_DecodeUTF8(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "strict")
              : PyBytes_FromStringAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size()));
    if (result == nullptr) {
        throw py::error_already_set();
    }
    return py::reinterpret_steal<py::object>(result);
}

// An int argument as a C int; numbers that are not ints, and ints beyond
// `low`..`high`, are refused with a message naming the argument.
int intArgument(py::handle object, const char* what, long low, long high)
{
    // bool is a subclass of int and would pass the index check, making True a shift of 1, so it is
    // turned away first. A float has no __index__ and is refused, while integer types of other
    // packages that offer __index__ are taken.
    if (PyBool_Check(object.ptr()) || !PyIndex_Check(object.ptr())) {
        throw py::type_error(std::string(what) + " must be an int, not " + typeName(object));
    }
    py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(object.ptr()));
    if (!index) {
        throw py::error_already_set();
    }
    int overflow = 0;
    const long value = PyLong_AsLongAndOverflow(index.ptr(), &overflow);
    // -1 is both a possible value and the error signal, so only a pending Python exception makes
    // it an error.
    if (value == -1 && PyErr_Occurred()) {
        throw py::error_already_set();
    }
    // The overflow flag has to be tested by itself. For 2**70 the call returns -1 with overflow
    // set to 1, and -1 would pass as a shift within low..high.
    if (overflow != 0 || value < low || value > high) {
        throw py::value_error(std::string(what) + " must lie within " + std::to_string(low) + ".." +
                              std::to_string(high) + ", not " + py::str(index).cast<std::string>());
    }
    return static_cast<int>(value);
}

int shiftArgument(py::handle object)
{
    // Any C int is accepted here; reducing it modulo 26 is left to the cipher, which stores 29 as
    // 3.
    return intArgument(object, "shift", INT_MIN, INT_MAX);
}

enum class Direction { encipher, decipher };

// Rotates `in` into `out` (as long) a chunk at a time, so that the copies
// into and out of the cipher stay in the cache: 100 MB cost little more than
// the one read and the one write.
void rotate(std::string_view in, char* out, int shift, Direction direction)
{
    // Each byte is rotated independently of its neighbours, so cutting the text anywhere, even
    // inside a UTF-8 sequence, does not change the result. A chunk is 65,520 bytes: a text of
    // 100,000 bytes goes through as 65,520 and then 34,480.
    constexpr std::size_t chunk = 64 * 1024 - 16;
    Caesar cipher;
    // The shift is set once; setInput() replaces only the text, so encode() and decode() use the
    // same shift for each chunk.
    cipher.setShift(shift);
    for (std::size_t done = 0; done < in.size(); done += chunk) {
        const std::size_t size = std::min(chunk, in.size() - done);
        cipher.setInput(std::string(in.substr(done, size)));
        const std::string piece =
            direction == Direction::encipher ? cipher.encode() : cipher.decode();
        std::memcpy(out + done, piece.data(), size);
    }
}

// The text rotated, as the same kind of object: str or bytes.
py::object rotated(const TextArgument& text, int shift, Direction direction)
{
    const std::string_view in = text.bytes();
    const auto size = static_cast<Py_ssize_t>(in.size());
    // CPython stores a non-ASCII str in units of one, two or four bytes a character, not as UTF-8,
    // so the result cannot be written into it directly. "é" is two bytes here but one character
    // there. The bytes are rotated in a string of their own and then decoded, at the cost of an
    // extra copy.
    if (text.isStr() && !text.isAsciiStr()) {
        std::string out(in.size(), '\0');
        {
            py::gil_scoped_release unlocked;
            rotate(in, &out[0], shift, direction);
        }
        return textOf(out, true);
    }
    // The result is made first and written in place: an ASCII str's bytes
    // are its characters.
    PyObject* made =
        text.isStr() ? PyUnicode_New(size, 127) : PyBytes_FromStringAndSize(nullptr, size);
    if (made == nullptr) {
        throw py::error_already_set();
    }
    // Ownership is taken before the GIL is released, so the object is freed if the rotation
    // throws. Writing into it is allowed because no other code has a reference to it yet.
    py::object result = py::reinterpret_steal<py::object>(made);
    char* out = text.isStr() ? static_cast<char*>(PyUnicode_DATA(made)) : PyBytes_AS_STRING(made);
    {
        // From here to the end of the block no Python API may be called; rotate() touches only raw
        // memory, which `text` and `result` keep alive.
        py::gil_scoped_release unlocked;
        rotate(in, out, shift, direction);
    }
    return result;
}

py::object transform(py::handle text, py::handle shift, Direction direction)
{
    // The text is taken before the shift, so a call with both wrong reports the text. Converting
    // the shift may run Python code through __index__, but the buffer is already held.
    const TextArgument argument(text, "text");
    return rotated(argument, shiftArgument(shift), direction);
}

// ---------------------------------------------------------------------------
// The class, one C++ object behind a lock.

struct CaesarObject {
    Caesar cipher;
    std::mutex mutex;

    // Runs `work` on the cipher without the GIL, alone on this object.
    template <typename Work>
    auto locked(Work work)
    {
        // The order of these two lines prevents a deadlock. The GIL is dropped before waiting for
        // the mutex, and since locals are destroyed in reverse, the mutex is released before the
        // GIL is waited for. No thread thus holds one while it waits for the other. `work` must
        // not touch Python objects, and its result is returned by value, so nothing refers to the
        // cipher after unlocking.
        py::gil_scoped_release unlocked;
        const std::lock_guard<std::mutex> lock(mutex);
        return work(cipher);
    }
};

py::bytes bytesOf(const std::string& bytes)
{
    // Moves the one reference from the general object to a py::bytes, without counting it up and
    // down.
    return py::reinterpret_steal<py::bytes>(textOf(bytes, false).release());
}

py::object transformStored(CaesarObject& self, py::handle text, py::handle shift,
                           Direction direction)
{
    // None stands for an argument left out, so an explicit None for both is the form without
    // arguments.
    if (text.is_none() != shift.is_none()) {
        throw py::type_error(std::string(direction == Direction::encipher ? "encode" : "decode") +
                             "() takes both text and shift, or neither");
    }
    if (text.is_none()) {
        return bytesOf(self.locked([direction](Caesar& cipher) {
            return direction == Direction::encipher ? cipher.encode() : cipher.decode();
        }));
    }
    const TextArgument argument(text, "text");
    const int reduced = shiftArgument(shift);
    // The input is copied inside the lambda, so a large text is copied without the GIL; `argument`
    // holds its memory until the call is over. The cipher stores the text and the shift as part of
    // the same locked call, so another thread cannot change them between storing and transforming.
    const std::string result = self.locked([&](Caesar& cipher) {
        std::string input(argument.bytes());
        return direction == Direction::encipher ? cipher.encode(reduced, std::move(input))
                                                : cipher.decode(reduced, std::move(input));
    });
    // The kind of the argument decides the kind returned here, whereas the form without arguments
    // gives bytes, because the cipher does not remember whether its input came from a str.
    return textOf(result, argument.isStr());
}

std::string reprOf(std::string_view bytes)
{
    // Shown as a bytes literal, because the stored state may hold bytes that are not valid UTF-8.
    return py::repr(textOf(bytes, false)).cast<std::string>();
}

// ---------------------------------------------------------------------------
// Models, and the choice of them that a call makes.

// A language model: a built-in one (shared by the program) or a sample's.
struct Model {
    // Models are shared and const, so copying a Model copies a pointer and the statistics stay in
    // one place.
    std::shared_ptr<const analysis::LanguageModel> model;
    std::string code; // of a built-in language; empty for a sample's
};

std::string lowerCase(std::string text)
{
    // Only A-Z are changed, independent of the locale.
    for (char& letter : text) {
        if (letter >= 'A' && letter <= 'Z') {
            letter = static_cast<char>(letter - 'A' + 'a');
        }
    }
    return text;
}

// The built-in model of a language by its code (in lower case).
Model builtInModel(const std::string& code)
{
    // The code is looked up in the table first, so builtIn() is asked only for languages known to
    // exist. The returned pointer has a deleter that does nothing, which lets built-in and sample
    // models share one type.
    for (const analysis::Language& language : analysis::builtInLanguages()) {
        if (language.code == code) {
            // Built-in models live as long as the program.
            return {
                std::shared_ptr<const analysis::LanguageModel>(
                    &analysis::LanguageModel::builtIn(code), [](const analysis::LanguageModel*) {}),
                code};
        }
    }
    // Each code is followed by a comma and a space, which lets the closing words join on: with the
    // codes en and de the message ends "en, de, or 'auto' for all of them".
    std::string codes;
    for (const analysis::Language& language : analysis::builtInLanguages()) {
        codes += std::string(language.code) + ", ";
    }
    throw py::value_error("unknown language '" + code + "': the built-in ones are " + codes +
                          "or 'auto' for all of them");
}

Model sampleModel(py::handle sample)
{
    const TextArgument text(sample, "sample");
    // An empty sample gets a message of its own; otherwise it would be reported as having no
    // letters.
    if (text.bytes().empty()) {
        throw py::value_error("the sample is empty");
    }
    std::shared_ptr<const analysis::LanguageModel> model;
    // The GIL is released inside the try block, so unwinding takes it back before the handler runs
    // and the Python error is raised with the GIL held.
    try {
        py::gil_scoped_release unlocked;
        model = std::make_shared<const analysis::LanguageModel>(
            analysis::LanguageModel::fromSample(text.bytes().substr(0, analysis::sampleSizeLimit)));
    } catch (const std::invalid_argument&) {
        throw py::value_error("the sample has no letters A-Z or a-z");
    }
    // The empty code marks the model as a sample's: chooseModels() then adds no other languages,
    // and the Python property `code` gives None.
    return {std::move(model), ""};
}

// What a call ranks under: one model or every built-in one, and the models
// it keeps alive.
struct ModelChoice {
    // Owns the models that `models` points to. Those pointers go to the models themselves, not to
    // elements of this vector, so they stay valid when the choice is moved.
    std::vector<Model> kept;
    std::vector<const analysis::LanguageModel*> models;
    // With one built-in language, the others, which read a text as it stands.
    std::vector<const analysis::LanguageModel*> plainModels;
    bool namesLanguage = false; // every built-in language: the one found is named
};

// Turns the language and sample arguments into one choice: a sample wins a place only when no
// language is given, neither means English, and "auto" means every built-in language. Either
// argument may be a ready LanguageModel, which is used without being built again.
ModelChoice chooseModels(py::handle language, py::handle sample)
{
    ModelChoice choice;
    if (!sample.is_none()) {
        if (!language.is_none()) {
            throw py::value_error("give a language or a sample, not both");
        }
        choice.kept.push_back(py::isinstance<Model>(sample) ? sample.cast<Model>()
                                                            : sampleModel(sample));
    } else if (language.is_none()) {
        choice.kept.push_back(builtInModel("en"));
    } else if (py::isinstance<Model>(language)) {
        choice.kept.push_back(language.cast<Model>());
    } else if (py::isinstance<py::str>(language)) {
        // In upper or lower case, as the command takes it.
        const std::string code = lowerCase(language.cast<std::string>());
        if (code == "auto") {
            // The models are added in the order of the language table. nameLanguage() depends on
            // that, since it uses the index of the winning model as an index into the same table.
            for (const analysis::Language& built : analysis::builtInLanguages()) {
                choice.kept.push_back(builtInModel(std::string(built.code)));
            }
            choice.namesLanguage = true;
        } else {
            choice.kept.push_back(builtInModel(code));
        }
    } else {
        throw py::type_error("language must be a language code (str) or a LanguageModel, not " +
                             typeName(language));
    }
    // Done after `kept` is complete, for all the ways of choosing alike.
    for (const Model& model : choice.kept) {
        choice.models.push_back(model.model.get());
    }
    // A code is present only for a built-in model, also when it arrived as a LanguageModel object.
    // A sample's model has no code, so there is no way to tell which languages are the others.
    if (choice.kept.size() == 1 && !choice.kept.front().code.empty()) {
        choice.plainModels = analysis::Breaker::otherBuiltInModels(choice.kept.front().code);
    }
    return choice;
}

// The cribs: none, one text, or an iterable of texts.
std::vector<std::string> cribsArgument(py::handle cribs)
{
    std::vector<std::string> list;
    if (cribs.is_none()) {
        return list;
    }
    // A str or bytes object is itself iterable, so it has to be recognised before the general
    // case. Otherwise the crib "the" would become the three cribs "t", "h" and "e".
    if (PyUnicode_Check(cribs.ptr()) || PyObject_CheckBuffer(cribs.ptr())) {
        // The temporary argument lives until the end of the statement, long enough for its bytes
        // to be copied into the list.
        list.emplace_back(TextArgument(cribs, "a crib").bytes());
        return list;
    }
    if (!py::isinstance<py::iterable>(cribs)) {
        throw py::type_error("cribs must be a text or an iterable of texts, not " +
                             typeName(cribs));
    }
    for (py::handle crib : cribs) {
        list.emplace_back(TextArgument(crib, "a crib").bytes());
    }
    return list;
}

// ---------------------------------------------------------------------------
// Results.

struct Cracked {
    int shift = 0;
    double probability = 0;
    py::object text;
    // Set together with languageProbability or not at all, by nameLanguage().
    std::optional<std::string> language;
    std::optional<double> languageProbability;
    bool readsAsLanguage = true;
    bool hasLetters = false;
};

// Built with the GIL held from the finished line that LineCracks queued. Unlike crack(), which
// returns None when the cribs fit no shift, a line in that case still gets a result, with its
// probability missing.
struct CrackedLine {
    std::size_t line = 0;
    int shift = 0;
    std::optional<double> probability; // none when no shift gives every crib
    py::object text;
    std::optional<std::string> language;
    std::optional<double> languageProbability;
    bool readsAsLanguage = true;
    bool hasLetters = false;
};

struct CandidateResult {
    int shift = 0;
    double probability = 0;
    py::object preview;
    // One reference shared by the candidates of a call. The deciphered text is made only when
    // asked for, so 26 candidates of a large text do not hold 26 copies of it.
    py::object source; // the whole text, a str or bytes, deciphered when asked
};

// The language found, where the choice and the text allow naming one.
void nameLanguage(const ModelChoice& choice, const analysis::Broken& broken,
                  std::optional<std::string>& language, std::optional<double>& probability)
{
    // Three conditions must hold: the caller asked for "auto", the analysis is willing to name a
    // language for this text, and it has one. Otherwise both outputs keep their empty state.
    if (choice.namesLanguage && broken.namesLanguage && broken.language) {
        language = std::string(analysis::builtInLanguages()[*broken.language].code);
        probability = broken.languageProbability;
    }
}

analysis::Broken breakText(const TextArgument& text, const ModelChoice& choice,
                           std::vector<std::string> cribs)
{
    // The cribs are already C++ strings by now, as the caller converts them before this call, so
    // nothing below needs the GIL.
    py::gil_scoped_release unlocked;
    const analysis::Breaker breaker(choice.models, std::move(cribs), choice.plainModels);
    // The shift is decided from at most the first firstPartBound bytes. A shorter text is used
    // whole, since substr() stops at the end.
    return breaker.breakFirstPart(text.bytes().substr(0, analysis::firstPartBound));
}

// Takes the arguments while the GIL is held, ranks the shifts by breakText() without it, and then
// deciphers the whole text with the winner, not only the part that was ranked.
py::object crack(py::handle text, py::handle language, py::handle cribs, py::handle sample)
{
    const TextArgument argument(text, "text");
    const ModelChoice choice = chooseModels(language, sample);
    const analysis::Broken broken = breakText(argument, choice, cribsArgument(cribs));
    // No candidate is left when no shift makes the text hold every crib.
    if (broken.candidates.empty()) {
        return py::none();
    }
    Cracked result;
    result.shift = broken.candidates.front().shift;
    result.probability = broken.candidates.front().probability;
    result.readsAsLanguage = !broken.readsAsNoLanguage;
    result.hasLetters = broken.hasLetters;
    nameLanguage(choice, broken, result.language, result.languageProbability);
    result.text = rotated(argument, result.shift, Direction::decipher);
    return py::cast(std::move(result));
}

py::list candidates(py::handle text, py::handle count, py::handle language, py::handle cribs,
                    py::handle sample)
{
    const TextArgument argument(text, "text");
    // Checked before the ranking, so a wrong count fails without the cost of breaking the text.
    const int n = intArgument(count, "n", 1, 26);
    const ModelChoice choice = chooseModels(language, sample);
    const analysis::Broken broken = breakText(argument, choice, cribsArgument(cribs));
    // A text that may change under it is kept as it is now.
    py::object source = argument.isStr() || PyBytes_CheckExact(argument.object().ptr())
                            ? argument.object()
                            : textOf(argument.bytes(), false);
    py::list list;
    for (const analysis::Candidate& candidate : broken.candidates) {
        // The ranking comes best first, so stopping at n keeps the n most probable. Cribs can
        // leave fewer than n, or none, which gives an empty list and not None as in crack().
        if (static_cast<int>(py::len(list)) == n) {
            break;
        }
        list.append(CandidateResult{
            candidate.shift, candidate.probability,
            textOf(analysis::preview(argument.bytes(), candidate.shift), true), source});
    }
    return list;
}

// ---------------------------------------------------------------------------
// Lines.

// The lines of a text or of an iterable of lines, broken as they come, one
// result a line once the line is complete.
class LineCracks final : public analysis::LineSink {
public:
    // The members are initialised in the order of their declaration, and each builds on the one
    // before: choice_ supplies the models for breaker_, and lines_ is built from *breaker_. Keep
    // choice_, breaker_ and lines_ declared in that order. The source is looked at last, so a
    // wrong language, crib or job count is reported before a wrong source.
    LineCracks(py::handle source, py::handle language, py::handle cribs, py::handle sample,
               py::handle jobs)
        : choice_(chooseModels(language, sample)),
          breaker_(std::make_unique<analysis::Breaker>(choice_.models, cribsArgument(cribs),
                                                       choice_.plainModels)),
          lines_(std::make_unique<analysis::LineBreaker>(
              *breaker_, static_cast<std::size_t>(intArgument(
                             jobs, "jobs", 1, static_cast<long>(analysis::LineBreaker::maxJobs)))))
    {
        // A str or bytes object is taken as one text to split into lines, not as an iterable of
        // characters or numbers.
        if (PyUnicode_Check(source.ptr()) || PyObject_CheckBuffer(source.ptr())) {
            // Held as long as the iterator lives, so a bytearray given here cannot be resized
            // until the iterator is gone.
            text_ = std::make_unique<TextArgument>(source, "text");
        } else if (py::isinstance<py::iterable>(source)) {
            items_ = py::iter(source);
        } else {
            throw py::type_error("crack_lines() takes a text or an iterable of lines, not " +
                                 typeName(source));
        }
    }

    // Hands out one queued line. While the queue is empty it feeds more input, which may complete
    // no line or many; the surplus waits in ready_ for later calls.
    py::object next()
    {
        // feed() gives up the GIL and may also run the caller's own iterator, so a second call can
        // arrive in the middle of this one, from another thread or from that iterator. The flag is
        // read and written with the GIL held, so it needs no lock.
        if (busy_) {
            throw py::value_error("crack_lines() iterator already executing");
        }
        busy_ = true;
        struct Idle {
            // Clears the flag on each way out, including the exceptions thrown for the end of the
            // input and for a failing source; otherwise the iterator would stay refused for good.
            bool& busy;
            ~Idle() { busy = false; }
        } idle{busy_};
        while (ready_.empty()) {
            // Tested only once the queue is empty, so lines completed by the last feed() are still
            // handed out before the iteration stops.
            if (finished_) {
                throw py::stop_iteration();
            }
            feed();
        }
        Line line = std::move(ready_.front());
        ready_.pop_front();
        CrackedLine result;
        result.line = line.number;
        result.shift = line.shift;
        result.probability = line.probability;
        // Decoding waits for the complete line, so a UTF-8 character split between two slices of
        // the input is whole again here.
        result.text = textOf(line.text, line.asStr);
        result.language = std::move(line.language);
        result.languageProbability = line.languageProbability;
        result.readsAsLanguage = line.readsAsLanguage;
        result.hasLetters = line.hasLetters;
        return py::cast(std::move(result));
    }

    // Called from take() or finish() while the GIL is released, so it fills a plain C++ Line. It
    // replaces current_, so the line before must have been completed by then.
    void decided(const analysis::BrokenLine& line) override
    {
        Line decided;
        decided.number = line.number;
        decided.shift = line.shift;
        // With cribs that fit no shift there are no candidates, and the probability stays empty.
        // The shift is read from the line itself for the same reason.
        if (!line.broken.candidates.empty()) {
            decided.probability = line.broken.candidates.front().probability;
        }
        nameLanguage(choice_, line.broken, decided.language, decided.languageProbability);
        decided.readsAsLanguage = !line.broken.readsAsNoLanguage;
        decided.hasLetters = line.broken.hasLetters;
        decided.asStr = pieceIsStr_;
        current_ = std::move(decided);
    }

    // Gathers the bytes of the line last decided, which may arrive in several pieces, deciphering
    // each as it comes. Like decided(), it runs without the GIL.
    void pass(std::string_view bytes, int shift) override
    {
        if (!current_) {
            return;
        }
        // A shift of 0 changes nothing, so those bytes skip the cipher. Otherwise the shift goes
        // along with the call, so what cipher_ still holds from an earlier piece does not matter.
        current_->text +=
            shift == 0 ? std::string(bytes) : cipher_.decode(shift, std::string(bytes));
        // Only the last byte of a piece is looked at. A last line without a line end is not
        // completed here but by feed(), after finish().
        if (!bytes.empty() && bytes.back() == '\n') {
            complete();
        }
    }

private:
    // Holds no Python object, because it is filled and queued without the GIL; next() makes the
    // Python result from it.
    struct Line {
        std::size_t number = 0;
        int shift = 0;
        std::optional<double> probability;
        std::string text;
        std::optional<std::string> language;
        std::optional<double> languageProbability;
        bool readsAsLanguage = true;
        bool hasLetters = false;
        // Remembered for each line, since an iterable may mix str and bytes and each result has to
        // match its own item.
        bool asStr = false;
    };

    void complete()
    {
        // The moved-from Line would still count as present, so current_ is emptied explicitly;
        // pass() then ignores bytes until another line is decided.
        ready_.push_back(std::move(*current_));
        current_.reset();
    }

    void take(std::string_view bytes)
    {
        // Callers must hold the memory behind `bytes` through a TextArgument or a literal, as
        // other Python threads run meanwhile.
        py::gil_scoped_release unlocked;
        lines_->take(bytes, *this);
    }

    // Gives the breaker the next piece of the input, or ends it.
    void feed()
    {
        if (text_) {
            // A text goes in a slice at a time, so that its lines come out
            // as they are decided.
            constexpr std::size_t slice = std::size_t{1} << 20;
            const std::string_view rest = text_->bytes().substr(offset_);
            // Set before take(), because decided() copies it into each line while take() runs.
            pieceIsStr_ = text_->isStr();
            if (!rest.empty()) {
                // A slice may end in the middle of a line; current_ keeps what has been gathered
                // until a later slice brings the rest. A text of 2.5 MiB is taken as 1, 1 and 0.5
                // MiB, and the call after that finds nothing left and finishes.
                offset_ += std::min(slice, rest.size());
                take(rest.substr(0, slice));
                return;
            }
        } else if (items_) {
            // PyIter_Next returns null both at the end and on an error, so a pending exception is
            // looked for below before the input is treated as ended.
            PyObject* item = PyIter_Next(items_.ptr());
            if (item != nullptr) {
                const py::object line = py::reinterpret_steal<py::object>(item);
                const TextArgument piece(line, "a line");
                pieceIsStr_ = piece.isStr();
                take(piece.bytes());
                // An item is a line: one without its line end is given one,
                // which its result does not show.
                if (piece.bytes().empty() || piece.bytes().back() != '\n') {
                    take("\n");
                    // The line end added above was passed on as part of the line's text, so its
                    // last byte is removed again. This relies on take() having queued the line,
                    // which makes it the newest entry of ready_.
                    std::string& text = ready_.back().text;
                    text.pop_back();
                }
                return;
            }
            if (PyErr_Occurred()) {
                throw py::error_already_set();
            }
        }
        {
            py::gil_scoped_release unlocked;
            lines_->finish(*this);
        }
        // finish() may leave a last line that had no line end; nothing else would move it to the
        // queue.
        if (current_) {
            complete();
        }
        finished_ = true;
    }

    ModelChoice choice_;
    std::unique_ptr<analysis::Breaker> breaker_;
    std::unique_ptr<analysis::LineBreaker> lines_;
    std::unique_ptr<TextArgument> text_;
    std::size_t offset_ = 0;
    py::object items_;
    Caesar cipher_;
    std::optional<Line> current_;
    std::deque<Line> ready_;
    bool pieceIsStr_ = false;
    bool finished_ = false;
    bool busy_ = false;
};

std::string probabilityText(double probability)
{
    // A probability takes six characters, such as 0.9877 for 0.98766, and snprintf() never writes
    // past the array.
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", probability);
    return text;
}

std::string optionalRepr(const std::optional<std::string>& language,
                         const std::optional<double>& probability)
{
    if (!language) {
        return "language=None";
    }
    // Reads the probability unchecked, relying on nameLanguage() to set it whenever it sets the
    // language.
    return "language='" + *language + "', language_probability=" + probabilityText(*probability);
}

// A text in a repr, cut to what a line shows.
std::string shortRepr(const py::object& text)
{
    // Counts characters for a str and bytes for bytes. Up to 40 are shown whole; a longer text is
    // cut to 37 and three dots, so it again takes 40 places besides the quotes.
    const auto length = py::len(text);
    if (length <= 40) {
        return py::repr(text).cast<std::string>();
    }
    return py::repr(text[py::slice(0, 37, 1)]).cast<std::string>() + "...";
}

} // namespace

PYBIND11_MODULE(_caesar, module)
{
    py::options options;
    // Without this pybind11 would put its own generated signature above each docstring, repeating
    // the ones written by hand here.
    options.disable_function_signatures();
    module.doc() = "The extension behind the caesar package: see help(caesar).";

    module.def(
        "encode",
        [](py::handle text, py::handle shift) {
            return transform(text, shift, Direction::encipher);
        },
        "encode(text, shift)");
    module.def(
        "decode",
        [](py::handle text, py::handle shift) {
            return transform(text, shift, Direction::decipher);
        },
        "decode(text, shift)");

    py::class_<CaesarObject>(module, "Caesar", R"(Caesar()

A text, a shift and the result of the last transformation, as libcaesar's
Caesar class keeps them: input, output and shift read back what was given
and done. The shift is kept reduced to -25..25, with the sign it was given
(29 -> 3, -29 -> -3). The state is bytes; a str given as input is stored as
its UTF-8. An object may be shared between threads: its calls run one at a
time.)")
        .def(py::init<>())
        .def_property(
            "input",
            [](CaesarObject& self) {
                // The lambda returns a copy made under the lock, and the Python object is made
                // from it afterwards, when the GIL is held again.
                return bytesOf(self.locked([](Caesar& c) { return c.getInput(); }));
            },
            [](CaesarObject& self, py::handle text) {
                const TextArgument argument(text, "input");
                self.locked([&](Caesar& c) {
                    c.setInput(std::string(argument.bytes()));
                    return 0;
                });
            },
            "The text that encode() and decode() transform, as bytes.")
        .def_property(
            "shift",
            [](CaesarObject& self) { return self.locked([](Caesar& c) { return c.getShift(); }); },
            [](CaesarObject& self, py::handle shift) {
                const int value = shiftArgument(shift);
                self.locked([value](Caesar& c) {
                    c.setShift(value);
                    return 0;
                });
            },
            "The shift, reduced to -25..25 with the sign it was given.")
        .def_property_readonly(
            "output",
            [](CaesarObject& self) {
                return bytesOf(self.locked([](Caesar& c) { return c.getOutput(); }));
            },
            "The result of the last encode() or decode(), as bytes; b'' before the first.")
        .def(
            "encode",
            [](CaesarObject& self, py::handle text, py::handle shift) {
                return transformStored(self, text, shift, Direction::encipher);
            },
            py::arg("text") = py::none(), py::arg("shift") = py::none(),
            R"(encode(text=None, shift=None)

Without arguments: enciphers the stored input with the stored shift and
returns the result as bytes. With both: stores them first (the shift
reduced), and returns the result as the kind of text given, str or bytes.)")
        .def(
            "decode",
            [](CaesarObject& self, py::handle text, py::handle shift) {
                return transformStored(self, text, shift, Direction::decipher);
            },
            py::arg("text") = py::none(), py::arg("shift") = py::none(),
            R"(decode(text=None, shift=None)

As encode(), with letters moved back.)")
        .def(
            "reset",
            [](CaesarObject& self) {
                self.locked([](Caesar& c) {
                    c.reset();
                    return 0;
                });
            },
            "reset()\n\nEmpties input and output and sets the shift to 0.")
        .def("__repr__", [](CaesarObject& self) {
            std::string input;
            std::string output;
            // All three values are read in one locked call, so they belong to the same moment.
            // Three separate calls could show the input of one transformation beside the output of
            // another.
            const int shift = self.locked([&](Caesar& c) {
                input = c.getInput();
                output = c.getOutput();
                return c.getShift();
            });
            return "Caesar(shift=" + std::to_string(shift) +
                   ", input=" + reprOf(input.substr(0, 40)) + (input.size() > 40 ? "..." : "") +
                   ", output=" + reprOf(output.substr(0, 40)) + (output.size() > 40 ? "..." : "") +
                   ")";
        });

    py::class_<Model>(module, "LanguageModel",
                      R"(A language's word and letter statistics, usable wherever a language is.

LanguageModel.from_sample(text) builds one from a sample of any language;
LanguageModel.built_in(code) is a built-in one. Models never change and may
be shared between threads.)")
        .def_static(
            "from_sample", [](py::handle text) { return sampleModel(text); }, py::arg("text"),
            R"(from_sample(text)

The model of a sample text (str or bytes-like) in any language: its words,
accented letters and all, case folded, from its first 16 MiB as the
command's --sample reads. ValueError when the sample has no letters A-Z or
a-z.)")
        .def_static(
            "built_in", [](const std::string& code) { return builtInModel(lowerCase(code)); },
            py::arg("code"),
            "built_in(code)\n\nThe built-in model of a language, by its code (see "
            "caesar.languages()).")
        .def_property_readonly(
            "code",
            [](const Model& self) {
                return self.code.empty() ? py::object(py::none()) : py::str(self.code);
            },
            "The built-in language's code, or None for a sample's model.")
        .def(
            "score",
            [](const Model& self, py::handle text) {
                // Declared before the GIL is released, so that the GIL is back when the argument's
                // destructor releases the buffer.
                const TextArgument argument(text, "text");
                py::gil_scoped_release unlocked;
                return self.model->score(argument.bytes());
            },
            py::arg("text"),
            "score(text)\n\nThe log-likelihood of the text as it stands (no shift applied).")
        .def("__repr__", [](const Model& self) {
            return self.code.empty() ? std::string("<caesar.LanguageModel of a sample>")
                                     : "<caesar.LanguageModel " + self.code + ">";
        });

    py::class_<Cracked>(module, "Cracked",
                        "What crack() found: the shift, its probability and the text deciphered.")
        .def_readonly("shift", &Cracked::shift,
                      "The shift that enciphered the text, 0..25: decode(text, shift) undoes it.")
        .def_readonly("probability", &Cracked::probability, "The shift's calibrated probability.")
        .def_readonly("text", &Cracked::text, "The whole text deciphered, str or bytes as given.")
        .def_readonly("language", &Cracked::language,
                      "With language='auto', the code of the language found; None where none fits.")
        .def_readonly("language_probability", &Cracked::languageProbability,
                      "The probability of that language, or None.")
        .def_readonly(
            "reads_as_language", &Cracked::readsAsLanguage,
            "False when even the best shift reads as no language (random letters, binary data).")
        .def_readonly("has_letters", &Cracked::hasLetters,
                      "Whether the text has a letter A-Z or a-z that a shift moves.")
        .def("__repr__", [](const Cracked& self) {
            return "Cracked(shift=" + std::to_string(self.shift) +
                   ", probability=" + probabilityText(self.probability) + ", " +
                   optionalRepr(self.language, self.languageProbability) +
                   ", reads_as_language=" + (self.readsAsLanguage ? "True" : "False") +
                   ", text=" + shortRepr(self.text) + ")";
        });

    py::class_<CrackedLine>(module, "CrackedLine", "One line as crack_lines() decided it.")
        .def_readonly("line", &CrackedLine::line, "The line's number, from 1.")
        .def_readonly("shift", &CrackedLine::shift,
                      "The line's shift, 0..25 (0 where no shift gives every crib).")
        .def_readonly("probability", &CrackedLine::probability,
                      "The shift's calibrated probability; None where no shift gives every crib.")
        .def_readonly("text", &CrackedLine::text,
                      "The line deciphered, with its line end as given.")
        .def_readonly("language", &CrackedLine::language,
                      "With language='auto', the code of the language found; None where none fits.")
        .def_readonly("language_probability", &CrackedLine::languageProbability,
                      "The probability of that language, or None.")
        .def_readonly("reads_as_language", &CrackedLine::readsAsLanguage,
                      "False when even the best shift reads as no language.")
        .def_readonly("has_letters", &CrackedLine::hasLetters,
                      "Whether the line has a letter that a shift moves.")
        .def("__repr__", [](const CrackedLine& self) {
            return "CrackedLine(line=" + std::to_string(self.line) +
                   ", shift=" + std::to_string(self.shift) + ", probability=" +
                   (self.probability ? probabilityText(*self.probability) : "None") + ", " +
                   optionalRepr(self.language, self.languageProbability) +
                   ", text=" + shortRepr(self.text) + ")";
        });

    py::class_<CandidateResult>(module, "Candidate",
                                "A shift of the ranking that candidates() gives.")
        .def_readonly("shift", &CandidateResult::shift,
                      "The shift that enciphered the text, 0..25.")
        .def_readonly("probability", &CandidateResult::probability,
                      "The shift's calibrated probability.")
        .def_readonly("preview", &CandidateResult::preview,
                      "The start of the deciphered text as a list shows it: its first 60 bytes, "
                      "every control "
                      "byte and every byte beyond ASCII a space.")
        .def_property_readonly(
            "text",
            [](const CandidateResult& self) {
                // Deciphers the whole text anew at each access; callers that need it repeatedly
                // should keep the result.
                const TextArgument argument(self.source, "text");
                return rotated(argument, self.shift, Direction::decipher);
            },
            "The whole text deciphered with this shift, str or bytes as given.")
        .def(
            "__iter__",
            [](const CandidateResult& self) {
                const TextArgument argument(self.source, "text");
                // Iterating goes through a tuple, so unpacking a candidate deciphers the whole
                // text even when only the shift is used.
                return py::iter(py::make_tuple(self.shift, self.probability,
                                               rotated(argument, self.shift, Direction::decipher)));
            },
            "Unpacks as (shift, probability, text).")
        .def("__repr__", [](const CandidateResult& self) {
            return "Candidate(shift=" + std::to_string(self.shift) +
                   ", probability=" + probabilityText(self.probability) +
                   ", preview=" + py::repr(self.preview).cast<std::string>() + ")";
        });

    py::class_<LineCracks>(module, "LineCracks",
                           "The iterator crack_lines() returns: one CrackedLine a line.")
        .def("__iter__", [](py::object self) { return self; })
        .def("__next__", &LineCracks::next);

    // Declared without argument names or defaults, so these functions take positional arguments
    // only, and each must be given, with None for one left out.
    module.def("crack", &crack, "crack(text, language, cribs, sample)");
    module.def("candidates", &candidates, "candidates(text, n, language, cribs, sample)");
    module.def(
        "crack_lines",
        [](py::handle source, py::handle language, py::handle cribs, py::handle sample,
           py::handle jobs) {
            // The iterator is built on the heap and passed to pybind11 by unique_ptr, which takes
            // over ownership without moving the object.
            return std::make_unique<LineCracks>(source, language, cribs, sample, jobs);
        },
        "crack_lines(source, language, cribs, sample, jobs)");
    module.def(
        "languages",
        [] {
            py::dict languages;
            for (const analysis::Language& language : analysis::builtInLanguages()) {
                languages[py::str(std::string(language.code))] =
                    py::str(std::string(language.name));
            }
            return languages;
        },
        "languages()");
    module.attr("FIRST_PART_BOUND") = analysis::firstPartBound;
    module.attr("PREVIEW_CHARACTERS") = analysis::previewCharacters;
}
