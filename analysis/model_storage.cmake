# How models are stored: model files, the spelling's and the words' tables
# and the prepared form
# (prepared_model.h), a library of its own (caesar_model_storage), and the
# preparer (caesar_prepare_model) that makes the prepared form of a model
# file. Included by the analysis for its target, and by analysis/prepare to
# build the preparer for the machine that builds when that is another.
add_library(caesar_model_storage STATIC
    ${CMAKE_CURRENT_LIST_DIR}/model_file.cpp ${CMAKE_CURRENT_LIST_DIR}/model_file.h
    ${CMAKE_CURRENT_LIST_DIR}/spelling_model.cpp ${CMAKE_CURRENT_LIST_DIR}/spelling_model.h
    ${CMAKE_CURRENT_LIST_DIR}/word_table.cpp ${CMAKE_CURRENT_LIST_DIR}/word_table.h
    ${CMAKE_CURRENT_LIST_DIR}/prepared_model.cpp ${CMAKE_CURRENT_LIST_DIR}/prepared_model.h
    ${CMAKE_CURRENT_LIST_DIR}/table_view.h ${CMAKE_CURRENT_LIST_DIR}/letters.h)
target_include_directories(caesar_model_storage PUBLIC
    $<BUILD_INTERFACE:${CMAKE_CURRENT_LIST_DIR}>)
target_compile_features(caesar_model_storage PUBLIC cxx_std_17)
set_target_properties(caesar_model_storage PROPERTIES POSITION_INDEPENDENT_CODE ON)
caesar_target_defaults(caesar_model_storage)
# The spelling's tables must come out to the same bits on the machine that
# prepares them and on any that reads a model file: no multiply-add fused
# where one machine has it and another not.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(caesar_model_storage PRIVATE -ffp-contract=off)
endif()

add_executable(caesar_prepare_model ${CMAKE_CURRENT_LIST_DIR}/prepare_model.cpp)
target_link_libraries(caesar_prepare_model PRIVATE caesar_model_storage)
caesar_target_defaults(caesar_prepare_model)
