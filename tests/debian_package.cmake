# Builds the Debian package of this tree with CPack (cmake/packaging.cmake) and checks what it holds.
find_program(FIXEDTEXT_DPKG_DEB dpkg-deb)
find_program(FIXEDTEXT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND FIXEDTEXT_DPKG_DEB AND FIXEDTEXT_DPKG_SHLIBDEPS
   AND TARGET wave_frames AND TARGET curve_samples)
  add_test(NAME debian_package
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/debian_package_test.sh ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
  set_tests_properties(debian_package PROPERTIES TIMEOUT 300)
endif()
