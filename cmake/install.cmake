# What "cmake --install" puts under the prefix: the eight programs in bin/, a
# manual page each in share/man/man1/, and in share/doc/sorv/ the docs pages
# with the README, the licence (LICENSE, and copyright as Debian has it) and
# the changelog. Nothing of the tests, benchmarks or fuzz targets.
include(GNUInstallDirs)

set(sorv_programs sorvsplit sorvflip sorvreg sorvfactor sorvcanon sorvspec sorvhpfilt sorvcheck)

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

# Writes a file made at configure time, leaving it alone when it holds that
# text already (so that nothing is remade or installed again for nothing).
function(sorv_write_file path text)
  if(EXISTS ${path})
    file(READ ${path} old)
    if(old STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${path} "${text}")
endfunction()

# The docs pages with their figures, and the README, side by side: the
# README's links into docs/ are made links to the pages beside it.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE)
file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
string(REPLACE "](docs/" "](" readme "${readme}")
sorv_write_file(${CMAKE_BINARY_DIR}/doc/README.md "${readme}")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_BINARY_DIR}/doc/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The licence, as LICENSE and as the machine-readable copyright file Debian
# looks for (its terms taken from LICENSE), and the release history as the
# compressed changelog of a Debian native package.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" holder "${licence}")
set(holder "${CMAKE_MATCH_1}")
string(FIND "${licence}" "Permission is hereby granted" start)
string(SUBSTRING "${licence}" ${start} -1 terms)
string(STRIP "${terms}" terms)
string(REPLACE "\n\n" "\n.\n" terms "${terms}")
string(REPLACE "\n" "\n " terms "${terms}")
sorv_write_file(${CMAKE_BINARY_DIR}/doc/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: sorv

Files: *
Copyright: ${holder}
License: Expat
 ${terms}
")
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/cmake/debian/changelog changelog
  COMMAND gzip -9nf changelog
  WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/doc
  DEPENDS ${PROJECT_SOURCE_DIR}/cmake/debian/changelog
  COMMENT "Compressed changelog"
  VERBATIM)
add_custom_target(sorv_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/doc/copyright ${CMAKE_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
