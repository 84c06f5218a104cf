// Byte strings crossing between the module and JavaScript.
//
// Embind's own std::string conversion is not used for texts: it hands a
// returned string to JavaScript decoded as UTF-8, replacing every byte that
// is not UTF-8, and copies an argument one byte per JavaScript statement.
// These copy whole blocks with TypedArray.set and keep every byte value.
#ifndef CAESAR_WEB_BYTES_H
#define CAESAR_WEB_BYTES_H

#include <emscripten/val.h>

#include <cstddef>
#include <string>

namespace caesar::web {

// A fresh Uint8Array holding a copy of `bytes`. The copy is made at once,
// before the module's memory can grow and move, by slice(): the Uint8Array
// constructor, given a view, copies at about half the speed.
inline emscripten::val toUint8Array(const std::string& bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    return emscripten::val(emscripten::typed_memory_view(bytes.size(), data))
        .call<emscripten::val>("slice");
}

// The bytes of a Uint8Array or an ArrayBuffer; a JavaScript string gives its
// UTF-8 encoding. Anything else throws a TypeError into JavaScript.
inline std::string fromBytes(const emscripten::val& bytes)
{
    using emscripten::val;
    if (bytes.isString()) {
        return bytes.as<std::string>();
    }
    val array = bytes;
    if (bytes.instanceof (val::global("ArrayBuffer"))) {
        array = val::global("Uint8Array").new_(bytes);
    } else if (!bytes.instanceof (val::global("Uint8Array"))) {
        val::global("TypeError")
            .new_(val("expected a Uint8Array, an ArrayBuffer or a string"))
            .throw_();
    }
    std::string text(array["length"].as<std::size_t>(), '\0');
    if (!text.empty()) {
        auto* data = reinterpret_cast<unsigned char*>(&text[0]);
        val(emscripten::typed_memory_view(text.size(), data)).call<void>("set", array);
    }
    return text;
}

} // namespace caesar::web

#endif // CAESAR_WEB_BYTES_H
