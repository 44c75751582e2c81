# Run by cpack on its staging tree, just before the package is made: the programs lose the
# compiler's .comment and .note sections as well as their symbols, as Debian strips its own
# packages, so that nothing in them but code and data reaches a player's disk.
file(GLOB_RECURSE programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/games/*")
if(NOT programs)
  message(FATAL_ERROR "no programs staged under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(program IN LISTS programs)
  execute_process(
    COMMAND "${CPACK_COOPWELL_STRIP}" --strip-unneeded --remove-section=.comment
            --remove-section=.note "${program}"
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
