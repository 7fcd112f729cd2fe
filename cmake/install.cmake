# SPDX-License-Identifier: MIT
# Install rules in three components:
#   library   headers, the static library or the shared library's link, CMake package, fixedtext.pc
#   runtime   the shared library itself (shared builds only)
#   programs  wave_frames, curve_samples and their manual pages
# so that `cmake --install <build> --component library` (and, for a shared build, `--component
# runtime`) installs the library alone.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)
set(FIXEDTEXT_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/fixedtext)
set(FIXEDTEXT_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(FIXEDTEXT_PACKAGING_BINARY_DIR ${PROJECT_BINARY_DIR}/packaging)

# gzip -9n: the smallest file, without a time stamp, so that packages are reproducible.
function(fixedtext_gzip source destination)
  find_program(FIXEDTEXT_GZIP gzip REQUIRED)
  get_filename_component(directory ${destination} DIRECTORY)
  file(MAKE_DIRECTORY ${directory})
  execute_process(COMMAND ${FIXEDTEXT_GZIP} -9n -c ${source} OUTPUT_FILE ${destination}
    COMMAND_ERROR_IS_FATAL ANY)
endfunction()

install(TARGETS fixedtext_library EXPORT fixedtextTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT library
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT library
  FILE_SET generated_headers DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT library)
install(EXPORT fixedtextTargets
  NAMESPACE fixedtext::
  DESTINATION ${FIXEDTEXT_INSTALL_CMAKEDIR}
  COMPONENT library)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/fixedtextConfig.cmake.in
  ${PROJECT_BINARY_DIR}/fixedtextConfig.cmake
  INSTALL_DESTINATION ${FIXEDTEXT_INSTALL_CMAKEDIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/fixedtextConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/fixedtextConfig.cmake
  ${PROJECT_BINARY_DIR}/fixedtextConfigVersion.cmake
  DESTINATION ${FIXEDTEXT_INSTALL_CMAKEDIR}
  COMPONENT library)

# fixedtext.pc names the prefix it is installed under, which is known only at install time
# (cmake --install --prefix, or CPack's /usr): it is written then.
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(FIXEDTEXT_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(FIXEDTEXT_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
set(FIXEDTEXT_PC_PREFIX "@FIXEDTEXT_PC_PREFIX@")
configure_file(${CMAKE_CURRENT_LIST_DIR}/fixedtext.pc.in ${PROJECT_BINARY_DIR}/fixedtext.pc.in @ONLY)
install(CODE "
  set(FIXEDTEXT_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${PROJECT_BINARY_DIR}/fixedtext.pc.in\" \"${PROJECT_BINARY_DIR}/pkgconfig/fixedtext.pc\" @ONLY)
  file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\" TYPE FILE
       FILES \"${PROJECT_BINARY_DIR}/pkgconfig/fixedtext.pc\")
  " COMPONENT library)

if(FIXEDTEXT_BUILD_PROGRAMS)
  install(TARGETS wave_frames curve_samples RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT programs)
  # The programs' manual pages, wherever there is a man command to read them.
  if(NOT WIN32)
    foreach(program wave_frames curve_samples)
      configure_file(${FIXEDTEXT_PACKAGING_DIR}/man/${program}.1
        ${FIXEDTEXT_PACKAGING_BINARY_DIR}/man/${program}.1 @ONLY)
      fixedtext_gzip(${FIXEDTEXT_PACKAGING_BINARY_DIR}/man/${program}.1
        ${FIXEDTEXT_PACKAGING_BINARY_DIR}/man/${program}.1.gz)
      install(FILES ${FIXEDTEXT_PACKAGING_BINARY_DIR}/man/${program}.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT programs)
    endforeach()
  endif()
endif()
