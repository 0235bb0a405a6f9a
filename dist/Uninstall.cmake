# cmake -DMANIFEST=<install_manifest.txt> -DCREATED_FOLDERS=<file> -P Uninstall.cmake
# Removes every file the install wrote, then the desktop caches that
# described only those files, brings the others up to date, and removes the
# folders the install created once they are empty. Nothing else is touched.
cmake_policy(VERSION 3.25)
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "${MANIFEST} does not exist: nothing was installed from this build")
endif()

file(STRINGS "${MANIFEST}" installed)
set(data_dirs "")
foreach(file IN LISTS installed)
  if(EXISTS "${file}" OR IS_SYMLINK "${file}")
    message(STATUS "Removing: ${file}")
    file(REMOVE "${file}")
  endif()
  if(file MATCHES "^(.*)/applications/[^/]+\\.desktop$")
    list(APPEND data_dirs "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES data_dirs)

# cache_after_removal(<folder> <remains> <generated> <tool> [options...])
# A cache is removed (the files in <generated>) when nothing remains for it to
# describe, and rebuilt, or its command printed, when other programs' files
# remain. Where no cache was made there is nothing to do.
function(cache_after_removal folder remains generated tool)
  if(NOT generated)
    return()
  endif()
  if(NOT remains)
    file(REMOVE_RECURSE ${generated})
    return()
  endif()
  find_program(tool_path ${tool} NO_CACHE)
  if(tool_path)
    execute_process(COMMAND ${tool_path} ${ARGN} "${folder}")
  else()
    string(JOIN " " shown ${tool} ${ARGN} "${folder}")
    message(STATUS "${tool} is not installed; once it is, run: ${shown}")
  endif()
endfunction()

# remove_empty_folders([folder...]): removes each folder that is there and
# empty, in the order given; a folder that holds anything stays.
function(remove_empty_folders)
  foreach(folder IN LISTS ARGN)
    file(GLOB entries LIST_DIRECTORIES TRUE "${folder}/*")
    if(IS_DIRECTORY "${folder}" AND NOT entries)
      file(REMOVE_RECURSE "${folder}")
    endif()
  endforeach()
endfunction()

foreach(data IN LISTS data_dirs)
  file(GLOB_RECURSE entries "${data}/applications/*.desktop")
  file(GLOB cache "${data}/applications/mimeinfo.cache")
  cache_after_removal("${data}/applications" "${entries}" "${cache}" update-desktop-database -q)

  # update-mime-database writes everything in mime/ but packages/.
  file(GLOB types "${data}/mime/packages/*.xml")
  file(GLOB database LIST_DIRECTORIES TRUE "${data}/mime/*")
  list(REMOVE_ITEM database "${data}/mime/packages")
  cache_after_removal("${data}/mime" "${types}" "${database}" update-mime-database)
  # The database keeps a folder for each media type, left empty when the last
  # type of one goes.
  remove_empty_folders(${database})

  file(GLOB_RECURSE icons "${data}/icons/hicolor/*")
  file(GLOB cache "${data}/icons/hicolor/icon-theme.cache")
  list(REMOVE_ITEM icons "${data}/icons/hicolor/icon-theme.cache")
  cache_after_removal("${data}/icons/hicolor" "${icons}" "${cache}" gtk-update-icon-cache -q -t -f)
endforeach()

# Deepest first, and only those left empty.
if(EXISTS "${CREATED_FOLDERS}")
  file(STRINGS "${CREATED_FOLDERS}" folders)
  list(REMOVE_DUPLICATES folders)
  list(SORT folders ORDER DESCENDING)
  remove_empty_folders(${folders})
  file(REMOVE "${CREATED_FOLDERS}")
endif()
