# SPDX-License-Identifier: MIT
# Installed for programs that use the library: the shared library with its soname and
# development link, the header, a pkg-config file and a CMake package with an imported target.
include(CMakePackageConfigHelpers)

install(TARGETS tracksound EXPORT tracksoundTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${REDHILL_COMPONENT_LIB}
  NAMELINK_COMPONENT ${REDHILL_COMPONENT_DEV})
install(FILES include/tracksound.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT ${REDHILL_COMPONENT_DEV})

set(tracksound_cmake_dir ${CMAKE_INSTALL_LIBDIR}/cmake/tracksound)
install(EXPORT tracksoundTargets NAMESPACE tracksound:: DESTINATION ${tracksound_cmake_dir}
  COMPONENT ${REDHILL_COMPONENT_DEV})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/tracksoundConfigVersion.cmake
  VERSION ${TRACKSOUND_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES tracksoundConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/tracksoundConfigVersion.cmake
  DESTINATION ${tracksound_cmake_dir} COMPONENT ${REDHILL_COMPONENT_DEV})

# The pkg-config file names the prefix, which is known only when installing. pkg-config
# splits its values at spaces unless they are escaped, so a path with spaces is written escaped.
set(tracksound_pc ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/tracksound.pc)
install(CODE "
  string(REPLACE \" \" \"\\\\ \" prefix \"\${CMAKE_INSTALL_PREFIX}\")
  string(REPLACE \" \" \"\\\\ \" libdir \"${CMAKE_INSTALL_LIBDIR}\")
  string(REPLACE \" \" \"\\\\ \" includedir \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(version \"${TRACKSOUND_VERSION}\")
  file(READ \"${CMAKE_CURRENT_SOURCE_DIR}/tracksound.pc.in\" template)
  file(CONFIGURE OUTPUT \"${tracksound_pc}\" CONTENT \"\${template}\" @ONLY)
  file(INSTALL \"${tracksound_pc}\" DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig\")
" COMPONENT ${REDHILL_COMPONENT_DEV})
