# cmake -DMODEL=english.model -DOUTPUT=english_model.cpp -P embed_model.cmake
#
# Writes the model file as C++ string literals, one per line of the file, so
# that the library carries the model and needs no file at run time. The
# model is plain ASCII without quotes or backslashes, so no line needs
# escaping.
file(READ "${MODEL}" model)
if(model MATCHES "[\"\\\\]" OR NOT model MATCHES "\n$")
    message(FATAL_ERROR "${MODEL} is not a model file: it has quotes or backslashes, "
        "or does not end with a newline")
endif()
string(REGEX REPLACE "\n" "\\\\n\"\n\"" literals "${model}")
file(WRITE "${OUTPUT}.tmp" "// Generated from ${MODEL} by embed_model.cmake.\n"
    "#include \"english_model.h\"\n\n"
    "namespace caesar::analysis::detail {\n\n"
    "std::string_view englishModel()\n{\n"
    "    static constexpr char model[] =\n\"${literals}\";\n"
    "    return {model, sizeof model - 1};\n}\n\n"
    "}  // namespace caesar::analysis::detail\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
