# caesar_target_defaults(<target>): what every target of the project gets,
# set on that target only: the warning set, the sanitizers and fuzzing
# coverage when asked for, and with MinGW the shared runtime, unaligned
# vector moves and links without a time stamp.
function(caesar_target_defaults target)
    if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
        target_compile_options(${target} PRIVATE
            -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow)
    elseif(MSVC)
        target_compile_options(${target} PRIVATE /W4)
    endif()
    if(CAESAR_SANITIZE)
        # Any report is a failure: no recovery, and frames to read it by.
        target_compile_options(${target} PRIVATE
            -fsanitize=${CAESAR_SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
        target_link_options(${target} PRIVATE -fsanitize=${CAESAR_SANITIZE})
    endif()
    if(CAESAR_FUZZ)
        target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    endif()
    # std::string crosses the DLL boundary by value, so the DLL and its hosts
    # must share one C++ runtime: libstdc++ is linked as a DLL by default, and
    # libgcc (the unwinder that carries exceptions across) is made one too.
    if(MINGW)
        get_target_property(type ${target} TYPE)
        if(type MATCHES "EXECUTABLE|SHARED_LIBRARY|MODULE_LIBRARY")
            # The linker would stamp each DLL and EXE with the time of the
            # link; without it the same sources give the same bytes.
            target_link_options(${target} PRIVATE -shared-libgcc "LINKER:--no-insert-timestamp")
        endif()
        # Win64 aligns the stack to 16 bytes only, and a GCC without a fix for
        # its bug 54412 spills 32-byte registers there with aligned moves,
        # which fault. The assembler (binutils 2.38 or later) turns every
        # aligned vector move into an unaligned one, as fast on aligned data.
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
            target_compile_options(${target} PRIVATE -Wa,-muse-unaligned-vector-move)
        endif()
    endif()
endfunction()

# caesar_mingw_runtime_dlls(<variable>): the paths of the MinGW toolchain's
# C++ runtime DLLs that the DLL and its hosts load, asked of the compiler
# itself so that any installation of the toolchain will do.
function(caesar_mingw_runtime_dlls variable)
    set(paths "")
    foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
            OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
            message(FATAL_ERROR "The toolchain's ${dll} was not found")
        endif()
        list(APPEND paths ${path})
    endforeach()
    set(${variable} ${paths} PARENT_SCOPE)
endfunction()
