# The Windows distribution, cpack -G ZIP: caesar-<version>-win64.zip holds
# everything a host developer needs and nothing they must find elsewhere,
# the toolchain's C++ runtime DLLs included.
if(MINGW)
    caesar_mingw_runtime_dlls(caesar_runtime_dlls)
    install(FILES ${caesar_runtime_dlls} DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/windows/README.txt.in ${PROJECT_BINARY_DIR}/README.txt @ONLY)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/README.txt
    DESTINATION . COMPONENT runtime)

set(CPACK_GENERATOR ZIP)
if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
else()
    set(CPACK_SYSTEM_NAME win32)
endif()
