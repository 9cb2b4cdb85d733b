# "cpack -G DEB" in the build folder makes sorv_<version>_<arch>.deb of what
# install.cmake installs, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sorv)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "console programs that prepare time series and compute classical statistics")
# The long description under the summary line; CPack indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Eight small programs that work beside a time-series application: sorvsplit
turns a template CSV file into a directory of series files, sorvflip
transposes a CSV file, and sorvreg (least-squares regression), sorvfactor
(principal components), sorvcanon (canonical correlation), sorvspec (a scan
for periodic cycles) and sorvhpfilt (the Hodrick-Prescott trend filter) each
read one input file of fixed name from the current directory and write their
results beside it; sorvcheck reads those input files as the programs would
and says, with lines and columns, what they would make of them.")
set(SORV_MAINTAINER "sorv maintainers <maintainers@sorv.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${SORV_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

# The programs need the C++ runtime only. dpkg-shlibdeps, where present, reads
# the exact libraries and versions off the binaries; otherwise the three
# runtime packages are named with the versions installed on this machine.
find_program(SORV_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(SORV_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  find_program(SORV_DPKG_QUERY dpkg-query)
  set(depends)
  foreach(pkg libc6 libgcc-s1 libstdc++6)
    set(version)
    if(SORV_DPKG_QUERY)
      execute_process(COMMAND ${SORV_DPKG_QUERY} -W -f=\${Version} ${pkg}
                      OUTPUT_VARIABLE version ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    if(version)
      list(APPEND depends "${pkg} (>= ${version})")
    else()
      list(APPEND depends ${pkg})
    endif()
  endforeach()
  list(JOIN depends ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
endif()

include(CPack)
