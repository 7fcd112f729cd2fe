# SPDX-License-Identifier: MIT
# The Debian packages of the source tree, static (with python3-fixedtext) and shared
# (tests/package/debian_package_test.sh). They are built afresh from the deb presets, whatever this
# build is, so they are checked once: in a build with Debian's own compiler and without sanitizers.
find_program(FIXEDTEXT_DPKG_DEB dpkg-deb)
find_program(FIXEDTEXT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND FIXEDTEXT_DPKG_DEB AND FIXEDTEXT_DPKG_SHLIBDEPS
   AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT FIXEDTEXT_SANITIZE)
  # The static build (preset deb) makes python3-fixedtext too where this build has the Python
  # package for Debian's python3: the same machine must give it there.
  set(python_package_expected OFF)
  if(FIXEDTEXT_BUILD_PYTHON)
    file(REAL_PATH ${FIXEDTEXT_PYTHON} python_real)
    file(REAL_PATH /usr/bin/python3 debian_python)
    if(python_real STREQUAL debian_python)
      set(python_package_expected ON)
    endif()
  endif()
  foreach(linkage static shared)
    add_test(NAME debian_packages_${linkage}
      COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/debian_package_test.sh ${linkage}
        ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION} ${CMAKE_LIBRARY_ARCHITECTURE} $<TARGET_FILE:print_expected>
        ${python_package_expected})
    set_tests_properties(debian_packages_${linkage} PROPERTIES TIMEOUT 600 LABELS "package;slow")
  endforeach()
endif()
