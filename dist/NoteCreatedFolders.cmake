# Run by `cmake --install` before it installs anything: appends to
# LUMARO_CREATED_FOLDERS each folder of LUMARO_INSTALL_FOLDERS (relative to
# the prefix), and each of its parents below the prefix, that does not exist
# yet. A staged install (DESTDIR) is not noted: its tree is thrown away whole.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()

set(created "")
foreach(folder IN LISTS LUMARO_INSTALL_FOLDERS)
  set(path "${CMAKE_INSTALL_PREFIX}/${folder}")
  while(NOT IS_DIRECTORY "${path}" AND NOT "${path}" STREQUAL "${CMAKE_INSTALL_PREFIX}")
    list(APPEND created "${path}")
    get_filename_component(path "${path}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES created)
foreach(path IN LISTS created)
  file(APPEND "${LUMARO_CREATED_FOLDERS}" "${path}\n")
endforeach()
