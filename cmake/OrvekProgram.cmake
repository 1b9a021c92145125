# orvek_add_program(TARGET <target> OUTPUT <file name> SOURCES ... LIBS ...)
# Adds one deliverable: a thin executable that keeps its Windows file name.
function(orvek_add_program)
  cmake_parse_arguments(P "" "TARGET;OUTPUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${P_TARGET} ${P_SOURCES})
  target_link_libraries(${P_TARGET} PRIVATE ${P_LIBS})
  set_target_properties(${P_TARGET} PROPERTIES OUTPUT_NAME "${P_OUTPUT}" SUFFIX "")
endfunction()

# orvek_add_tests(<target> SOURCES ... LIBS ...)
# One GoogleTest executable per library, registered with CTest.
function(orvek_add_tests TARGET)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${TARGET} ${T_SOURCES})
  target_link_libraries(${TARGET} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${TARGET} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
