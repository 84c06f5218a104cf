# The library as built, read from its binary: the exported names, the ABI,
# the machine code of its kernels, and on Windows its version resources.

# The exact set of exported names, read from the ELF dynamic symbol table
# or the DLL's export table.
find_program(CAESAR_CXXFILT NAMES c++filt)
if(WIN32)
    set(caesar_symbol_reader ${CMAKE_OBJDUMP})
else()
    set(caesar_symbol_reader ${CMAKE_NM})
endif()
if(CAESAR_CXXFILT AND caesar_symbol_reader)
    add_test(NAME caesar_exports
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check_exports.sh
            $<TARGET_FILE:caesar> ${caesar_symbol_reader} ${CAESAR_CXXFILT}
            ${CMAKE_CURRENT_SOURCE_DIR}/expected_exports.txt)
else()
    caesar_leave_out(caesar_exports "no c++filt or symbol reader (Debian's binutils)")
endif()

# The ABI against the committed baseline for this processor, where there is
# one. It reads a copy of the library built here with debug information, so
# that the comparison covers the class's layout and not only the names; the
# library that is installed stays without it.
set(caesar_abi_baseline ${PROJECT_SOURCE_DIR}/abi/libcaesar-${CMAKE_SYSTEM_PROCESSOR}.abi)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND EXISTS ${caesar_abi_baseline} AND NOT caesar_instrumented)
    find_program(CAESAR_ABIDW abidw)
    find_program(CAESAR_ABIDIFF abidiff)
    if(CAESAR_ABIDW AND CAESAR_ABIDIFF)
        caesar_add_shared_library(caesar_abi_library)
        set_target_properties(caesar_abi_library PROPERTIES
            LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/abi)
        target_compile_options(caesar_abi_library PRIVATE
            -g "-fdebug-prefix-map=${PROJECT_SOURCE_DIR}=.")
        add_test(NAME caesar_abi
            COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/abi_test.sh
                $<TARGET_FILE:caesar_abi_library> ${caesar_abi_baseline}
                ${CAESAR_ABIDW} ${CAESAR_ABIDIFF})
    else()
        caesar_leave_out(caesar_abi "no abidw and abidiff (Debian's abigail-tools)")
    endif()
endif()

# The SIMD kernels are x86-only; elsewhere the portable kernel must have come
# out as vector code that works on bytes. s390x has vectors from z13 on.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
    set(caesar_vector_arch aarch64)
elseif(CMAKE_SYSTEM_PROCESSOR STREQUAL "s390x")
    set(caesar_vector_arch s390x)
endif()
if(caesar_vector_arch)
    add_test(NAME caesar_vector_code
        COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check_vector_code.sh
            ${caesar_vector_arch} $<TARGET_FILE:caesar> ${CMAKE_OBJDUMP})
endif()

if(WIN32)
    # No aligned vector move, which would fault on a 32-byte value spilled
    # to Win64's 16-byte-aligned stack (see caesar_target_defaults).
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        add_test(NAME caesar_unaligned_moves
            COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/check_unaligned_moves.sh
                $<TARGET_FILE:caesar> ${CMAKE_OBJDUMP})
    endif()

    # The version resources, read back as Windows reads them.
    add_executable(caesar_version_resource_test version_resource_test.cpp)
    target_link_libraries(caesar_version_resource_test PRIVATE version)
    caesar_target_defaults(caesar_version_resource_test)
    add_test(NAME caesar_version_resource
        COMMAND caesar_version_resource_test ${PROJECT_VERSION}
            $<TARGET_FILE:caesar> $<$<BOOL:${CAESAR_BUILD_TOOLS}>:$<TARGET_FILE:caesar_cli>>)
endif()
