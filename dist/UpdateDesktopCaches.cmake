# Run by `cmake --install` after the desktop files are in place (LUMARO_DATA_DIR
# is the prefix's data folder): brings the desktop's caches up to date, so the
# menu entry, the file types and the icons show at once, or prints the
# command for each cache whose tool is missing. A staged install (DESTDIR)
# leaves the caches to whatever installs the staged files: a package's
# installer runs them itself.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()

function(update_cache tool folder)
  find_program(tool_path ${tool} NO_CACHE)
  if(NOT tool_path)
    string(JOIN " " shown ${tool} ${ARGN} "${folder}")
    message(STATUS "${tool} is not installed; once it is, run: ${shown}")
    return()
  endif()
  message(STATUS "Updating: ${tool} ${folder}")
  execute_process(COMMAND ${tool_path} ${ARGN} "${folder}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(WARNING "${tool} ${folder} failed (${status}); run it again once the problem is mended")
  endif()
endfunction()

update_cache(update-desktop-database "${LUMARO_DATA_DIR}/applications" -q)
update_cache(update-mime-database "${LUMARO_DATA_DIR}/mime")
update_cache(gtk-update-icon-cache "${LUMARO_DATA_DIR}/icons/hicolor" -q -t -f)
