// Caesar: the Caesar cipher over byte strings.
//
// Every ASCII letter moves a fixed number of places along its own alphabet
// (A-Z or a-z), wrapping at the ends; every other byte, zero bytes and bytes
// 128-255 included, passes through unchanged. The result never depends on the
// process locale.
//
// This header is the library's whole interface. It needs only C++11.
//
// Strings cross the interface by value in both directions: an object copies
// (or takes over) what it is given and every string it returns is a fresh copy
// owned by the caller. Because std::string crosses the boundary, the host and
// the library must be built against the same C++ standard library.
//
// The only failure is running out of memory: std::bad_alloc (or whatever the
// standard library throws when a string cannot grow, such as
// std::length_error) reaches the caller unchanged, and the object stays valid.
//
// Threads: distinct objects are independent and may be used from different
// threads at once. One object must not be used from two threads at once, not
// even through its const members.

#ifndef CAESAR_H
#define CAESAR_H

#include <string>

// CAESAR_API marks what the shared library exports. It exports while the
// library itself is built (the build defines CAESAR_BUILDING_LIBRARY), imports
// on Windows while a host uses it, and gives default visibility elsewhere.
#if defined(_WIN32) || defined(__CYGWIN__)
#if defined(CAESAR_BUILDING_LIBRARY)
#define CAESAR_API __declspec(dllexport)
#else
#define CAESAR_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define CAESAR_API __attribute__((visibility("default")))
#else
#define CAESAR_API
#endif

// A text, a shift and the result of the last transformation.
//
// The shift is kept reduced to -25..25. encode() moves letters forward by it,
// decode() moves them back; a negative shift reverses both. The result always
// has the length of the text it came from, and decode() with a shift undoes
// encode() with the same shift.
//
// Objects are copyable: the implicit copy operations copy all three members.
class CAESAR_API Caesar {
public:
    // An empty text, an empty result and shift 0. Does not allocate.
    Caesar();

    // Releases the result, then the text.
    ~Caesar();

    // Stores `text` as the text that encode() and decode() transform. The
    // argument is taken by value and moved into place, so a caller that
    // passes an rvalue gives up its string without a copy. The stored result
    // and the shift are unchanged.
    // Throws: nothing itself; copying the argument at the call site may throw.
    void setInput(std::string text);

    // Returns a copy of the stored text, zero bytes included.
    // Throws: std::bad_alloc if the copy cannot be made.
    std::string getInput() const;

    // Stores `shift` reduced modulo 26 with truncation toward zero: the stored
    // value keeps the sign of the argument and lies within -25..25 (29 -> 3,
    // -29 -> -3, INT_MIN -> -24). Every int is accepted. The text and the
    // result are unchanged. Never throws.
    void setShift(int shift);

    // Returns the stored, reduced shift. Never throws.
    int getShift() const;

    // Returns a copy of the result of the last encode() or decode(); empty
    // before the first one and after reset().
    // Throws: std::bad_alloc if the copy cannot be made.
    std::string getOutput() const;

    // Rebuilds the result from the stored text (never from the previous
    // result) with letters moved forward by the shift, and returns a copy.
    // Throws: std::bad_alloc. If the result cannot be built, the stored
    // result holds a prefix of the full result (possibly empty), never an
    // earlier result; if only the returned copy fails, it holds all of it.
    std::string encode();

    // Same as setShift(shift), setInput(std::move(text)), then encode(): the
    // object is left exactly as those three calls leave it.
    // Throws: std::bad_alloc. If copying the argument at the call site fails,
    // the call never starts and nothing changes; a later failure comes from
    // encode(), with the new shift and text already stored.
    std::string encode(int shift, std::string text);

    // As encode(), with letters moved backward by the shift.
    std::string decode();

    // Same as setShift(shift), setInput(std::move(text)), then decode().
    // Throws: as encode(int, std::string).
    std::string decode(int shift, std::string text);

    // Returns the object to its state after construction: empty result,
    // empty text, shift 0. The storage of both strings is released.
    // Never throws.
    void reset();

private:
    std::string input;
    std::string output;
    int shift;
};

#endif // CAESAR_H
