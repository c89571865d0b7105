# Run by CPack after the package is made (CPACK_POST_BUILD_SCRIPTS): the site's apt
# repository of that package, signed with the archive key, as the update area publishes it.
execute_process(
  COMMAND @LUMORA_APT_REPOSITORY_TOOL@ build @LUMORA_ARCHIVE_KEY@ @LUMORA_APT_REPOSITORY@
    ${CPACK_PACKAGE_FILES}
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the apt repository could not be made")
endif()
