# Run by CPack on the staged package tree before it packs it (CPACK_PRE_BUILD_SCRIPTS),
# to do what Debian's packaging helpers would:
#  - strip the programs as dh_strip does, symbols and the .comment and .note sections
#    (compiler version strings) included;
#  - compress the manual pages and the Debian changelog with gzip -9n (no name or time
#    stamp inside, so every build gives the same bytes).
# Plain `cmake --install` leaves the files as they are; man reads either.
if(NOT CPACK_TEMPORARY_DIRECTORY)
  message(FATAL_ERROR "debian-tree.cmake runs inside CPack (CPACK_PRE_BUILD_SCRIPTS)")
endif()
set(usr "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "debian-tree.cmake: ${ARGN} failed: ${status}")
  endif()
endfunction()

file(GLOB programs LIST_DIRECTORIES false "${usr}/bin/*")
foreach(file IN LISTS programs)
  file(READ "${file}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    run("${CPACK_ZAVCALC_STRIP}" --remove-section=.comment --remove-section=.note "${file}")
  endif()
endforeach()

file(GLOB_RECURSE pages LIST_DIRECTORIES false "${usr}/share/man/*")
file(GLOB changelogs LIST_DIRECTORIES false "${usr}/share/doc/*/changelog*")
list(FILTER pages EXCLUDE REGEX "\\.gz$")
list(FILTER changelogs EXCLUDE REGEX "\\.gz$")
if(NOT pages OR NOT changelogs)
  message(FATAL_ERROR "debian-tree.cmake: no manual page or changelog under ${usr}")
endif()
foreach(file IN LISTS pages changelogs)
  run(gzip -9nf "${file}")
endforeach()
