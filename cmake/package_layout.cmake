# Read by CPack for each package it makes: the .deb takes the files of the
# install component "deb" (the configuration in /etc/tessel, the copyright,
# the changelog) instead of the tessel.ini beside the executable
# (component config_beside), which the tarball and the zip hold.
if(CPACK_GENERATOR STREQUAL "DEB")
  list(GET CPACK_INSTALL_CMAKE_PROJECTS 0 tessel_build_dir)
  set(CPACK_INSTALL_CMAKE_PROJECTS
      ${tessel_build_dir} tessel Unspecified /
      ${tessel_build_dir} tessel deb /)
endif()
