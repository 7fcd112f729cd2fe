# SPDX-License-Identifier: MIT
# The Debian packages of the source tree, static and shared (tests/package/debian_package_test.sh). They
# are built afresh from the deb presets, whatever this build is, so they are checked once: in a
# build with Debian's own compiler and without sanitizers.
find_program(FIXEDTEXT_DPKG_DEB dpkg-deb)
find_program(FIXEDTEXT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND FIXEDTEXT_DPKG_DEB AND FIXEDTEXT_DPKG_SHLIBDEPS
   AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT FIXEDTEXT_SANITIZE)
  foreach(linkage static shared)
    add_test(NAME debian_packages_${linkage}
      COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/debian_package_test.sh ${linkage}
        ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION} ${CMAKE_LIBRARY_ARCHITECTURE} $<TARGET_FILE:print_expected>)
    set_tests_properties(debian_packages_${linkage} PROPERTIES TIMEOUT 600 LABELS "package;slow")
  endforeach()
endif()
