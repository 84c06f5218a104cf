# cmake -DNAMES="english;german;..." -DDIRECTORY=analysis -DOUTPUT=built_in_models.cpp -P embed_model.cmake
#
# Writes each model file DIRECTORY/NAME.model as C++ string literals, one
# per line of the file, so that the library carries the models and needs no
# file at run time. A model is UTF-8 without quotes or backslashes, so no
# line needs escaping.
set(definitions "")
set(table "")
foreach(name IN LISTS NAMES)
    file(READ "${DIRECTORY}/${name}.model" model)
    if(model MATCHES "[\"\\\\]" OR NOT model MATCHES "\n$")
        message(FATAL_ERROR "${name}.model is not a model file: it has quotes or backslashes, "
            "or does not end with a newline")
    endif()
    string(REGEX REPLACE "\n" "\\\\n\"\n\"" literals "${model}")
    string(APPEND definitions "constexpr char ${name}[] =\n\"${literals}\";\n\n")
    string(APPEND table "        std::string_view(${name}, sizeof ${name} - 1),\n")
endforeach()
list(LENGTH NAMES count)
file(WRITE "${OUTPUT}.tmp" "// Generated from the model files by embed_model.cmake.\n"
    "#include \"built_in_models.h\"\n\n"
    "namespace caesar::analysis::detail {\n"
    "namespace {\n\n"
    "${definitions}"
    "}  // namespace\n\n"
    "const std::array<std::string_view, ${count}>& builtInModelFiles()\n{\n"
    "    static constexpr std::array<std::string_view, ${count}> files{\n${table}    };\n"
    "    return files;\n}\n\n"
    "}  // namespace caesar::analysis::detail\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
