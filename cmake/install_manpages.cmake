# Run by "cmake --install" (and by cpack) after install.cmake has set
# sorv_man_dir, sorv_programs, sorv_built_docdir (the docs folder the built
# pages name), sorv_docdir and sorv_mandir: each manual page of the build,
# naming the docs folder under the prefix being installed to, compressed as
# Debian installs them, into the manual folder of that prefix.
foreach(dir sorv_docdir sorv_mandir)
  if(NOT IS_ABSOLUTE "${${dir}}")
    set(${dir} "${CMAKE_INSTALL_PREFIX}/${${dir}}")
  endif()
endforeach()
set(work "${sorv_man_dir}/installed")
file(MAKE_DIRECTORY "${work}")
foreach(prog IN LISTS sorv_programs)
  file(READ "${sorv_man_dir}/${prog}.1" page)
  # The one line that names the docs folder: .I "<docs folder>/<prog>.md"
  string(REPLACE ".I \"${sorv_built_docdir}/" ".I \"${sorv_docdir}/" page "${page}")
  file(WRITE "${work}/${prog}.1" "${page}")
  execute_process(COMMAND gzip -9nf "${prog}.1" WORKING_DIRECTORY "${work}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip failed on the manual page ${prog}.1")
  endif()
  file(INSTALL DESTINATION "${sorv_mandir}/man1" TYPE FILE FILES "${work}/${prog}.1.gz")
endforeach()
