// The native tests' reference rotation, compiled to WebAssembly so that the
// module's Caesar class is held against the very same code.

#include "bytes.h"
#include "reference.h"

#include <emscripten/bind.h>

EMSCRIPTEN_BINDINGS(reference)
{
    emscripten::function("rotate",
                         emscripten::optional_override([](const emscripten::val& text, int offset) {
                             return caesar::web::toUint8Array(
                                 caesar::reference::rotate(caesar::web::fromBytes(text), offset));
                         }));
}
