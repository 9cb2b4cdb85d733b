# What "cmake --install" puts under the prefix: the eight programs in bin/, a
# manual page each in share/man/man1/ and the docs pages with the README in
# share/doc/sorv/. Nothing of the tests, benchmarks or fuzz targets.
include(GNUInstallDirs)

set(sorv_programs sorvsplit sorvflip sorvreg sorvfactor sorvcanon sorvspec sorvhpfilt sorvcheck)

install(TARGETS ${sorv_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual pages are made at build time from each program's own --help and
# --version answers and the title of its docs page (scripts/manpage.sh), so
# they cannot drift from either; compressed as Debian installs them.
set(sorv_man_dir ${CMAKE_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${sorv_man_dir})
set(sorv_man_pages)
foreach(prog ${sorv_programs})
  set(page ${sorv_man_dir}/${prog}.1.gz)
  add_custom_command(OUTPUT ${page}
    COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/manpage.sh $<TARGET_FILE:${prog}>
            ${PROJECT_SOURCE_DIR}/docs/${prog}.md > ${prog}.1
    COMMAND gzip -9nf ${prog}.1
    WORKING_DIRECTORY ${sorv_man_dir}
    DEPENDS ${prog} ${PROJECT_SOURCE_DIR}/scripts/manpage.sh ${PROJECT_SOURCE_DIR}/docs/${prog}.md
    COMMENT "Manual page ${prog}.1"
    VERBATIM)
  list(APPEND sorv_man_pages ${page})
endforeach()
add_custom_target(sorv_manpages ALL DEPENDS ${sorv_man_pages})
install(FILES ${sorv_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The docs pages with their figures, and the README, side by side.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
