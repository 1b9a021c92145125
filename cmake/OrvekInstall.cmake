# What `cmake --install` puts where (FHS, as a Debian administrator expects it):
#   <prefix>/lib/orvek/                the kit's programs (orvek_add_program)
#   <prefix>/sbin/orvek-sc             the kit's service manager
#   <prefix>/sbin/orvek-layout         lays out the kit's folders under ORVEK_ROOT
#   <prefix>/lib/systemd/system/orvek.service
#   <prefix>/share/doc/orvek/          the documentation
# and then runs orvek-layout on $DESTDIR$ORVEK_ROOT, so the kit's folder holds
# its programs. A program folder installs its program by adding it with
# orvek_add_program (its FOLDER argument names where it lives under the root).
set(ORVEK_DOC_DIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/orvek")
set(ORVEK_SYSTEMD_UNIT_DIR "lib/systemd/system" CACHE STRING
    "Folder (below the install prefix) of the systemd unit")
foreach(dir DOC SBIN PROGRAM)
  if(dir STREQUAL "DOC")
    set(relative "${ORVEK_DOC_DIR}")
  elseif(dir STREQUAL "SBIN")
    set(relative "${CMAKE_INSTALL_SBINDIR}")
  else()
    set(relative "${ORVEK_PROGRAM_INSTALL_DIR}")
  endif()
  if(IS_ABSOLUTE "${relative}")
    set(ORVEK_${dir}_DIR_FULL "${relative}")
  else()
    set(ORVEK_${dir}_DIR_FULL "${CMAKE_INSTALL_PREFIX}/${relative}")
  endif()
endforeach()

install(TARGETS orvek-sc RUNTIME DESTINATION "${CMAKE_INSTALL_SBINDIR}")

configure_file("${PROJECT_SOURCE_DIR}/cmake/orvek.service.in" "${PROJECT_BINARY_DIR}/orvek.service" @ONLY)
install(FILES "${PROJECT_BINARY_DIR}/orvek.service" DESTINATION "${ORVEK_SYSTEMD_UNIT_DIR}")

get_property(programs GLOBAL PROPERTY ORVEK_KIT_PROGRAMS)
string(REPLACE ";" "\n" ORVEK_KIT_PROGRAM_LINES "${programs}")
configure_file("${PROJECT_SOURCE_DIR}/cmake/orvek-layout.in" "${PROJECT_BINARY_DIR}/orvek-layout" @ONLY)
install(PROGRAMS "${PROJECT_BINARY_DIR}/orvek-layout" DESTINATION "${CMAKE_INSTALL_SBINDIR}")

file(GLOB docs "${PROJECT_SOURCE_DIR}/docs/*.md")
install(FILES ${docs} "${PROJECT_SOURCE_DIR}/docs/Orvek_Deploy.example.ini" DESTINATION "${ORVEK_DOC_DIR}")

# The kit's folder under ORVEK_ROOT (below DESTDIR when one is given).
install(CODE "
  execute_process(COMMAND sh \"\$ENV{DESTDIR}${ORVEK_SBIN_DIR_FULL}/orvek-layout\"
                          --root \"\$ENV{DESTDIR}${ORVEK_ROOT}\"
                          --programs \"\$ENV{DESTDIR}${ORVEK_PROGRAM_DIR_FULL}\"
                  RESULT_VARIABLE orvek_layout_result)
  if(NOT orvek_layout_result EQUAL 0)
    message(FATAL_ERROR \"orvek-layout failed (\${orvek_layout_result})\")
  endif()")
