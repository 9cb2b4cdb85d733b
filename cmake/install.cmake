# What "cmake --install" puts under the prefix: the seven programs in bin/, a
# manual page each in share/man/man1/ and the docs pages with the README in
# share/doc/sorv/. Nothing of the tests, benchmarks or fuzz targets.
include(GNUInstallDirs)

set(sorv_programs sorvsplit sorvflip sorvreg sorvfactor sorvcanon sorvspec sorvhpfilt)

install(TARGETS ${sorv_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The manual pages are made at build time from each program's own --help and
# --version answers and the title of its docs page (scripts/manpage.sh), so
# they cannot drift from either; compressed as Debian installs them. They name
# the docs folder of the configured prefix (build/man/*.1.gz); an install
# to another prefix ("cmake --install --prefix", the Debian package's /usr)
# writes them again naming its own.
set(sorv_man_dir ${CMAKE_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${sorv_man_dir})
set(sorv_man_pages)
foreach(prog ${sorv_programs})
  set(page ${sorv_man_dir}/${prog}.1.gz)
  add_custom_command(OUTPUT ${page} ${sorv_man_dir}/${prog}.1
    COMMAND sh ${PROJECT_SOURCE_DIR}/scripts/manpage.sh $<TARGET_FILE:${prog}>
            ${PROJECT_SOURCE_DIR}/docs/${prog}.md ${CMAKE_INSTALL_FULL_DOCDIR} > ${prog}.1
    COMMAND gzip -9nkf ${prog}.1
    WORKING_DIRECTORY ${sorv_man_dir}
    DEPENDS ${prog} ${PROJECT_SOURCE_DIR}/scripts/manpage.sh ${PROJECT_SOURCE_DIR}/docs/${prog}.md
    COMMENT "Manual page ${prog}.1"
    VERBATIM)
  list(APPEND sorv_man_pages ${page})
endforeach()
add_custom_target(sorv_manpages ALL DEPENDS ${sorv_man_pages})

# At install time, cmake/install_manpages.cmake writes them again naming the
# docs folder under the prefix being installed to, and installs them.
install(CODE "set(sorv_man_dir [[${sorv_man_dir}]])
  set(sorv_programs [[${sorv_programs}]])
  set(sorv_built_docdir [[${CMAKE_INSTALL_FULL_DOCDIR}]])
  set(sorv_docdir [[${CMAKE_INSTALL_DOCDIR}]])
  set(sorv_mandir [[${CMAKE_INSTALL_MANDIR}]])")
install(SCRIPT ${CMAKE_CURRENT_LIST_DIR}/install_manpages.cmake)

# The docs pages with their figures, and the README, side by side.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
