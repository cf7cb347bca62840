# Run by CPack after the files are staged: moves the staged bin/ folder's
# files up to the package's top folder, so that the Windows zip unpacks to
# one folder with tessel.exe, its tessel.ini and the documents side by side.
file(GLOB staged_files ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/bin/*)
foreach(staged IN LISTS staged_files)
  get_filename_component(name ${staged} NAME)
  file(RENAME ${staged} ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${name})
endforeach()
file(REMOVE_RECURSE ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/bin)
