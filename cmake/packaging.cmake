# Installation, the CMake package configuration of the library, and the CPack packages.
include(CMakePackageConfigHelpers)

# Installed layout: P/bin, P/lib, P/include/fixedtext, P/lib/cmake/fixedtext. Set before
# GNUInstallDirs so that platforms with lib64 conventions still get lib unless asked otherwise.
set(CMAKE_INSTALL_BINDIR bin CACHE PATH "Programs, under the install prefix")
set(CMAKE_INSTALL_LIBDIR lib CACHE PATH "The static library, under the install prefix")
set(CMAKE_INSTALL_INCLUDEDIR include CACHE PATH "Headers, under the install prefix")
include(GNUInstallDirs)
set(FIXEDTEXT_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/fixedtext)

foreach(program wave_frames curve_samples)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

if(TARGET fixedtext)
  install(TARGETS fixedtext EXPORT fixedtextTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/fixedtext)
  install(EXPORT fixedtextTargets
    NAMESPACE fixedtext::
    DESTINATION ${FIXEDTEXT_INSTALL_CMAKEDIR})

  configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/fixedtextConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/fixedtextConfig.cmake
    INSTALL_DESTINATION ${FIXEDTEXT_INSTALL_CMAKEDIR})
  write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/fixedtextConfigVersion.cmake
    VERSION ${PROJECT_VERSION}
    COMPATIBILITY SameMajorVersion)
  install(FILES
    ${CMAKE_CURRENT_BINARY_DIR}/fixedtextConfig.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/fixedtextConfigVersion.cmake
    DESTINATION ${FIXEDTEXT_INSTALL_CMAKEDIR})
endif()

# Packages: a Debian package of the Linux build, a ZIP of the Windows cross build.
set(CPACK_PACKAGE_NAME fixedtext-programs)
set(CPACK_PACKAGE_VENDOR "fixedtext developers")
set(CPACK_PACKAGE_CONTACT "fixedtext developers <fixedtext@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Fixed-column tables of a travelling wave and two curves, with fixedtext")
set(CPACK_PACKAGE_DESCRIPTION
  "wave_frames writes the 50 frames of a travelling sine wave and has gnuplot render them as PNG \
images; curve_samples writes a reference curve table and a randomly scaled copy of it. Both print \
through fixedtext, a static C++20 library for fixed-column records, shipped here with its headers \
and CMake package configuration.")
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)

if(CMAKE_CROSSCOMPILING AND WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win32)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR DEB)
  # wave_frames runs gnuplot for every frame; its script asks for the font 'Arial'.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "gnuplot-nox, fonts-liberation")
  # Adds the C and C++ run-time libraries the programs are linked against.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
endif()

include(CPack)
