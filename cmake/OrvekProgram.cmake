# orvek_add_version_resource(<target> <name>)
# Gives the executable <target> its version resource: the VS_VERSIONINFO block
# (FileDescription and ProductName <name>, FileVersion and ProductVersion
# ORVEK_KIT_VERSION), written at build time by orvek_gerar_recurso_versao into a
# generated source that places it in the ELF section ".orvek_versioninfo".
function(orvek_add_version_resource TARGET NAME)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${TARGET}_recurso_versao.cpp")
  add_custom_command(
    OUTPUT "${out}"
    COMMAND orvek_gerar_recurso_versao --nome "${NAME}" --versao "${ORVEK_KIT_VERSION}" --saida-cpp "${out}"
    DEPENDS orvek_gerar_recurso_versao
    COMMENT "Version resource of ${NAME} ${ORVEK_KIT_VERSION}"
    VERBATIM)
  target_sources(${TARGET} PRIVATE "${out}")
endfunction()

# orvek_add_program(TARGET <target> OUTPUT <file name> SOURCES ... LIBS ...)
# Adds one deliverable: a thin executable that keeps its Windows file name and
# carries its version resource (its name is the file name without ".exe").
function(orvek_add_program)
  cmake_parse_arguments(P "" "TARGET;OUTPUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${P_TARGET} ${P_SOURCES})
  target_link_libraries(${P_TARGET} PRIVATE ${P_LIBS})
  set_target_properties(${P_TARGET} PROPERTIES OUTPUT_NAME "${P_OUTPUT}" SUFFIX "")
  string(REGEX REPLACE "\\.[eE][xX][eE]$" "" name "${P_OUTPUT}")
  orvek_add_version_resource(${P_TARGET} "${name}")
endfunction()

# orvek_add_tests(<target> SOURCES ... LIBS ...)
# One GoogleTest executable per library, registered with CTest. It carries a
# version resource named after the target, so code that reads the running
# program's own name and version sees what it sees in a deliverable.
function(orvek_add_tests TARGET)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${TARGET} ${T_SOURCES})
  target_link_libraries(${TARGET} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  orvek_add_version_resource(${TARGET} "${TARGET}")
  gtest_discover_tests(${TARGET} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()
