// The Caesar class for JavaScript: the same members under the same names.
//
// Texts are bytes. Every member that takes a text accepts a Uint8Array or an
// ArrayBuffer, copied byte for byte; a JavaScript string is accepted too and
// arrives as its UTF-8 bytes. Every member that returns a text returns a
// fresh Uint8Array. encode and decode are
// overloaded by their number of arguments, as in C++. Objects live in the
// module's memory: call delete() on one when done with it.

#include "bytes.h"

#include <Caesar.h>
#include <emscripten/bind.h>

#include <string>

namespace {

using caesar::web::fromBytes;
using caesar::web::toUint8Array;
using emscripten::optional_override;
using emscripten::val;

} // namespace

EMSCRIPTEN_BINDINGS(caesar)
{
    emscripten::class_<Caesar>("Caesar")
        .constructor<>()
        .function("setInput", optional_override([](Caesar& self, const val& text) {
                      self.setInput(fromBytes(text));
                  }))
        .function("getInput", optional_override(
                                  [](const Caesar& self) { return toUint8Array(self.getInput()); }))
        .function("setShift", &Caesar::setShift)
        .function("getShift", &Caesar::getShift)
        .function("getOutput", optional_override([](const Caesar& self) {
                      return toUint8Array(self.getOutput());
                  }))
        .function("encode",
                  optional_override([](Caesar& self) { return toUint8Array(self.encode()); }))
        .function("encode", optional_override([](Caesar& self, int shift, const val& text) {
                      return toUint8Array(self.encode(shift, fromBytes(text)));
                  }))
        .function("decode",
                  optional_override([](Caesar& self) { return toUint8Array(self.decode()); }))
        .function("decode", optional_override([](Caesar& self, int shift, const val& text) {
                      return toUint8Array(self.decode(shift, fromBytes(text)));
                  }))
        .function("reset", &Caesar::reset);
}
