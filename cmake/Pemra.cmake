# Build helpers shared by every folder.

# Puts a program or the codec library into the portable installation folder,
# where each finds the others beside itself.
function(pemra_stage_target target)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${PEMRA_STAGE_DIR}
    LIBRARY_OUTPUT_DIRECTORY ${PEMRA_STAGE_DIR}
    BUILD_RPATH "\$ORIGIN"
    INSTALL_RPATH "\$ORIGIN")
endfunction()

# pemra_add_test(NAME SOURCES src... LIBS lib...)
# One GoogleTest executable, registered with CTest as one test. Widgets run offscreen.
function(pemra_add_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock pemra_testsupport)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen;PEMRA_TESTDATA_DIR=${PEMRA_TESTDATA_DIR};PEMRA_STAGE_DIR=${PEMRA_STAGE_DIR};LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp:print_suppressions=0")
endfunction()
