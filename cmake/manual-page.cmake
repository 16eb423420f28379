# orvane_manual_page(TARGET DESCRIPTION): the manual page (section 1) of the
# program TARGET, made by help2man from its own --help and --version at build
# time so that it never drifts from them, and installed with it.
include(GNUInstallDirs)
find_program(ORVANE_HELP2MAN help2man REQUIRED)

function(orvane_manual_page target description)
  set(page "${CMAKE_CURRENT_BINARY_DIR}/${target}.1")
  add_custom_command(OUTPUT "${page}"
    COMMAND "${ORVANE_HELP2MAN}" --no-info --no-discard-stderr --section=1 --name=${description}
            --output=${page} $<TARGET_FILE:${target}>
    DEPENDS ${target}
    COMMENT "Manual page of ${target}" VERBATIM)
  add_custom_target(${target}_manual_page ALL DEPENDS "${page}")
  install(FILES "${page}" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
endfunction()
