# SPDX-License-Identifier: MIT
# CPack packages of the top-level project:
#   Linux: Debian packages, one per install component
#     fixedtext-programs  the programs and their manual pages (needs gnuplot and an 'Arial' font)
#     libfixedtext-dev    headers, the static library or the shared library's link, CMake and
#                         pkg-config files
#     libfixedtext2       the shared library, named after its SONAME (shared builds only)
#     python3-fixedtext   the Python package, with the library linked in (when it is built for
#                         Debian's python3)
#   Windows cross build: one ZIP of the programs with a README and the licence, CR LF text.
# Packages are built from a build without tests: `cmake --workflow --preset deb` (or deb-shared,
# windows-zip), so that cpack has nothing but the library, the programs and the Python module to
# build.
set(CPACK_PACKAGE_NAME fixedtext)
set(CPACK_PACKAGE_VENDOR "The fixedtext authors")
set(CPACK_PACKAGE_CONTACT "The fixedtext authors <fixedtext@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(CMAKE_CROSSCOMPILING AND WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
  set(CPACK_PACKAGE_FILE_NAME fixedtext-programs-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
  # The programs alone, in one archive.
  set(CPACK_COMPONENTS_ALL programs)
  set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
  set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
  # Text files for Windows end their lines in CR LF, like the programs' own files.
  foreach(text "packaging/windows/README.txt:README.txt" "LICENSE:LICENSE.txt")
    string(REPLACE ":" ";" text "${text}")
    list(GET text 0 source)
    list(GET text 1 name)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${source})
    file(READ ${PROJECT_SOURCE_DIR}/${source} content)
    string(REPLACE "\r\n" "\n" content "${content}")
    string(REPLACE "\n" "\r\n" content "${content}")
    string(REPLACE "@VERSION@" "${PROJECT_VERSION}" content "${content}")
    file(WRITE ${FIXEDTEXT_PACKAGING_BINARY_DIR}/windows/${name} "${content}")
    install(FILES ${FIXEDTEXT_PACKAGING_BINARY_DIR}/windows/${name} DESTINATION . COMPONENT programs)
  endforeach()
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR DEB)
  # Each package has its own synopsis, the first line of its description.
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
  set(CPACK_DEB_COMPONENT_INSTALL ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_PACKAGE_SOURCE fixedtext)
  set(FIXEDTEXT_DEBIAN_VERSION ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})

  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME fixedtext-programs)
  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SECTION science)
  # wave_frames runs gnuplot for every frame; its script asks for the font 'Arial'.
  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS "gnuplot-nox, fonts-liberation")
  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION "fixed-column tables of a travelling wave and of two curves
wave_frames writes the 50 frames of a travelling sine wave y = sin(x +
t) as fixed-column data files and gnuplot scripts, and has gnuplot
render each frame as a PNG image. curve_samples writes a table of two
reference curves and a copy of it scaled by pseudo-random factors. Both
write every number from its exact single-precision value, so their files
are the same byte for byte on every run.")

  set(FIXEDTEXT_DEBIAN_ABOUT_LIBRARY "fixedtext is a C++20 library that writes records of fixed-column fields
under record formats such as (3F12.6): every real is edited from the
exact value of its single-precision number, halfway cases round away
from zero, and a value too wide for its field prints as asterisks.
Records go to the console or to files, and failures are reported on
standard error with an exit status.
.")
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libfixedtext-dev)
  set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libdevel)
  set(CPACK_DEBIAN_LIBRARY_DESCRIPTION "fixed-column text records with exact field editing (development files)
${FIXEDTEXT_DEBIAN_ABOUT_LIBRARY}
This package holds the headers, the library to link, its CMake package
configuration and its pkg-config file.")

  set(FIXEDTEXT_DEBIAN_COMPONENTS library)
  if(FIXEDTEXT_BUILD_PROGRAMS)
    list(APPEND FIXEDTEXT_DEBIAN_COMPONENTS programs)
  endif()
  if(BUILD_SHARED_LIBS)
    # Debian's name for a shared library's package: the SONAME's name and major version.
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libfixedtext${PROJECT_VERSION_MAJOR})
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
    set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
    # A shlibs file for the packages linked against it (only the runtime package has a library).
    set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
    set(CPACK_FIXEDTEXT_RUNTIME_PACKAGE ${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME})
    set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb_ldconfig_trigger.cmake)
    set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "fixed-column text records with exact field editing
${FIXEDTEXT_DEBIAN_ABOUT_LIBRARY}
This package holds the shared library.")
    set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS
      "${CPACK_DEBIAN_RUNTIME_PACKAGE_NAME} (= ${FIXEDTEXT_DEBIAN_VERSION})")
    list(APPEND FIXEDTEXT_DEBIAN_COMPONENTS runtime)
  endif()
  # The Python package, for Debian's own python3 only: the module's name carries that
  # interpreter's ABI and the package goes where it looks (dist-packages).
  if(FIXEDTEXT_BUILD_PYTHON)
    file(REAL_PATH ${FIXEDTEXT_PYTHON} fixedtext_python_real)
    file(REAL_PATH /usr/bin/python3 fixedtext_debian_python)
    if(fixedtext_python_real STREQUAL fixedtext_debian_python
       AND FIXEDTEXT_INSTALL_PYTHONDIR STREQUAL "lib/python3/dist-packages")
      set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-fixedtext)
      set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
      # The library is linked into the module. The interpreter's versions are those its ABI tag
      # (cpython-3XY) loads in, stated as Debian's own Python packages state them.
      set(CPACK_DEBIAN_PYTHON_PACKAGE_SHLIBDEPS ON)
      math(EXPR next_minor "${Python_VERSION_MINOR} + 1")
      set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3 (>= ${Python_VERSION_MAJOR}.${Python_VERSION_MINOR}~), \
python3 (<< ${Python_VERSION_MAJOR}.${next_minor}), python3-numpy")
      # Byte-compiled at install and cleaned at removal, as the distribution's Python packages are.
      set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_EXTRA
        ${FIXEDTEXT_PACKAGING_DIR}/debian/python3-fixedtext/postinst
        ${FIXEDTEXT_PACKAGING_DIR}/debian/python3-fixedtext/prerm)
      # Modes from Debian's rules (scripts 0755), whatever the checkout's modes are.
      set(CPACK_DEBIAN_PYTHON_PACKAGE_CONTROL_STRICT_PERMISSION ON)
      set(CPACK_DEBIAN_PYTHON_DESCRIPTION "fixed-column text from numpy arrays with exact field editing (Python 3)
fixedtext writes numpy arrays and Python values as fixed-column text
under record formats such as (3F12.6): every real is edited from the
exact value of its binary number, halfway cases round away from zero,
and a value too wide for its field prints as asterisks. The rows are
edited in C++ straight from the array's buffer, on several threads if
asked, and loadtxt and scan read such records back exactly.
.
This package holds the module fixedtext for Python 3.")
      list(APPEND FIXEDTEXT_DEBIAN_COMPONENTS python)
    else()
      message(STATUS "fixedtext: the Python package is built for ${FIXEDTEXT_PYTHON}, not for "
        "Debian's /usr/bin/python3 and its dist-packages: no package python3-fixedtext")
    endif()
  endif()
  set(CPACK_COMPONENTS_ALL ${FIXEDTEXT_DEBIAN_COMPONENTS})

  # Each package carries its copyright (Debian's machine-readable form) and its changelog.
  configure_file(${FIXEDTEXT_PACKAGING_DIR}/debian/changelog.in
    ${FIXEDTEXT_PACKAGING_BINARY_DIR}/debian/changelog.Debian @ONLY)
  fixedtext_gzip(${FIXEDTEXT_PACKAGING_BINARY_DIR}/debian/changelog.Debian
    ${FIXEDTEXT_PACKAGING_BINARY_DIR}/debian/changelog.Debian.gz)
  foreach(component ${FIXEDTEXT_DEBIAN_COMPONENTS})
    string(TOUPPER ${component} upper)
    # The python component's documents come with it only, as its files do.
    set(only_by_name "")
    if(component STREQUAL "python")
      set(only_by_name EXCLUDE_FROM_ALL)
    endif()
    install(FILES
      ${FIXEDTEXT_PACKAGING_DIR}/debian/copyright
      ${FIXEDTEXT_PACKAGING_BINARY_DIR}/debian/changelog.Debian.gz
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_DEBIAN_${upper}_PACKAGE_NAME}
      COMPONENT ${component} ${only_by_name})
  endforeach()
endif()

include(CPack)
