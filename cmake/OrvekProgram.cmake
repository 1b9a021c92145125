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

# The PG* settings of the test fixture's private PostgreSQL cluster, written by
# scripts/pg_fixture.sh and read by testing/scoped_pg_database.cpp.
set(ORVEK_PG_ENV_FILE "${PROJECT_BINARY_DIR}/orvek-pg-fixture.env")

# Where `cmake --install` puts the kit's programs (the installed copies the
# kit's folder under ORVEK_ROOT is laid out from; cmake/OrvekInstall.cmake).
set(ORVEK_PROGRAM_INSTALL_DIR "${CMAKE_INSTALL_LIBDIR}/orvek" CACHE STRING
    "Folder (below the install prefix) of the kit's programs")
set(ORVEK_ROOT "/var/lib/orvek" CACHE PATH
    "The folder that stands for the station's drives on the installed machine")

# orvek_link_lean(<target>)
# Links the executable <target> so that it holds resident only the code it
# runs (a mapped file's pages count as resident in blocks around each page
# touched): a shared library is kept only when code linked in refers to it
# (--as-needed, whatever the toolchain's default), the sections of the kit's
# code and of the C++ runtime that nothing reaches are dropped (--gc-sections;
# the code is compiled one section per function and object), and the C++
# runtime is linked in statically, so the program maps the parts of it that it
# uses instead of the whole shared libstdc++ (with libm and libgcc_s behind
# it). Only for a program that loads no C++ shared library (Qt, cpp-httplib):
# two copies of the runtime in one process are not safe. The sanitizer build
# keeps the shared runtime: its run-time library intercepts calls into it
# (operator new, __cxa_throw).
function(orvek_link_lean TARGET)
  target_link_options(${TARGET} PRIVATE -Wl,--as-needed -Wl,--gc-sections)
  if(NOT ORVEK_SANITIZE)
    target_link_options(${TARGET} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()

# orvek_add_program(TARGET <target> OUTPUT <file name> [FOLDER <folder>] [SHARED_CXX_RUNTIME]
#                   SOURCES ... LIBS ...)
# Adds one deliverable: a thin executable that keeps its Windows file name and
# carries its version resource (its name is the file name without ".exe").
# `cmake --install` puts it into ORVEK_PROGRAM_INSTALL_DIR and the layout step
# copies it into FOLDER under ORVEK_ROOT: the native form of its Windows folder
# (default "C/ORVEKSISTEMAS/Orvek_Update", the kit's folder). It is linked
# lean (orvek_link_lean) unless SHARED_CXX_RUNTIME says that it loads a C++
# shared library (Qt), whose runtime it then shares.
function(orvek_add_program)
  cmake_parse_arguments(P "SHARED_CXX_RUNTIME" "TARGET;OUTPUT;FOLDER" "SOURCES;LIBS" ${ARGN})
  add_executable(${P_TARGET} ${P_SOURCES})
  target_link_libraries(${P_TARGET} PRIVATE ${P_LIBS})
  if(NOT P_SHARED_CXX_RUNTIME)
    orvek_link_lean(${P_TARGET})
  endif()
  set_target_properties(${P_TARGET} PROPERTIES OUTPUT_NAME "${P_OUTPUT}" SUFFIX "")
  string(REGEX REPLACE "\\.[eE][xX][eE]$" "" name "${P_OUTPUT}")
  orvek_add_version_resource(${P_TARGET} "${name}")
  if(NOT P_FOLDER)
    set(P_FOLDER "C/ORVEKSISTEMAS/Orvek_Update")
  endif()
  install(TARGETS ${P_TARGET} RUNTIME DESTINATION "${ORVEK_PROGRAM_INSTALL_DIR}")
  set_property(GLOBAL APPEND PROPERTY ORVEK_KIT_PROGRAMS "${P_OUTPUT}|${P_FOLDER}")
endfunction()

# orvek_add_tests(<target> SOURCES ... LIBS ...)
# One GoogleTest executable per library, registered with CTest. It carries a
# version resource named after the target, so code that reads the running
# program's own name and version sees what it sees in a deliverable.
#
# With POSTGRES, its tests run inside the private PostgreSQL cluster of the
# orvek_pg fixture (cmake/OrvekPgFixture.cmake), so plain `ctest` works; under
# pg_virtualenv (scripts/test.sh) the fixture leaves the cluster given to it.
# Every test runs with ORVEK_ROOT on a folder nobody can create (below /proc):
# a test that forgets its own temporary root fails instead of touching the
# machine's kit. Does nothing when BUILD_TESTING is off.
function(orvek_add_tests TARGET)
  if(NOT BUILD_TESTING)
    return()
  endif()
  cmake_parse_arguments(T "POSTGRES" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${TARGET} ${T_SOURCES})
  target_link_libraries(${TARGET} PRIVATE ${T_LIBS} GTest::gmock GTest::gtest_main)
  orvek_add_version_resource(${TARGET} "${TARGET}")
  set(fixture "")
  if(T_POSTGRES)
    set(fixture FIXTURES_REQUIRED orvek_pg)
  endif()
  gtest_discover_tests(${TARGET} DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300 ENVIRONMENT "ORVEK_ROOT=/proc/orvek-tests-use-their-own-root" ${fixture})
endfunction()
