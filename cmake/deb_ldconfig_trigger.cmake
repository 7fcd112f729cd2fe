# SPDX-License-Identifier: MIT
# CPack post-build step for the shared library's Debian package. CPack gives it postinst and
# postrm scripts that call ldconfig; Debian's way is the ldconfig trigger instead, so the package
# is rebuilt with a triggers file and without those scripts.
find_program(FIXEDTEXT_DPKG_DEB dpkg-deb REQUIRED)
# CPack hands over only its own variables, hence the CPACK_ prefix of the package name.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name ${package} NAME)
  if(NOT name MATCHES "^${CPACK_FIXEDTEXT_RUNTIME_PACKAGE}_.*\\.deb$")
    continue()
  endif()
  set(tree ${CPACK_TEMPORARY_DIRECTORY}/ldconfig-trigger)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND ${FIXEDTEXT_DPKG_DEB} --raw-extract ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${tree}/DEBIAN/postinst ${tree}/DEBIAN/postrm)
  file(WRITE ${tree}/DEBIAN/triggers "activate-noawait ldconfig\n")
  file(CHMOD ${tree}/DEBIAN/triggers PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  execute_process(COMMAND ${FIXEDTEXT_DPKG_DEB} --root-owner-group --build ${tree} ${package}
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${tree})
  if(EXISTS ${package}.sha256)
    file(SHA256 ${package} sum)
    file(WRITE ${package}.sha256 "${sum}  ${name}\n")
  endif()
endforeach()
