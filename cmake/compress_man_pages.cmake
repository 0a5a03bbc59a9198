# Run by CPack on its staging tree, after the install and before the package
# is built: every man page is compressed with gzip -9n (no name, no
# timestamp), whichever part of the project installed it.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS staged)
  if(file MATCHES "/share/man/(.+/)?man[1-9][^/]*/[^/]+$" AND NOT file MATCHES "\\.gz$")
    execute_process(COMMAND gzip -9 -n -f "${file}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "cannot compress the man page ${file}")
    endif()
  endif()
endforeach()
