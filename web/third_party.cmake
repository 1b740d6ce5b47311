# SPDX-License-Identifier: MIT
# libopenmpt and kissfft for the web build, from Debian's source packages as unpacked in
# REDHILL_WEB_SOURCES: compiled here directly, which spares libopenmpt's configure and its
# autotools' trouble under emscripten's node.
file(GLOB OPENMPT_DIR LIST_DIRECTORIES true ${REDHILL_WEB_SOURCES}/libopenmpt-[0-9]*)
file(GLOB KISSFFT_DIR LIST_DIRECTORIES true ${REDHILL_WEB_SOURCES}/kissfft-[0-9]*)
if(NOT OPENMPT_DIR OR NOT KISSFFT_DIR)
  message(FATAL_ERROR "libopenmpt or kissfft sources missing in '${REDHILL_WEB_SOURCES}': run scripts/build-web.sh")
endif()

# The library's own build lists: libopenmpt's four files over the common, sound and DSP parts.
file(GLOB_RECURSE OPENMPT_PARTS ${OPENMPT_DIR}/common/*.cpp ${OPENMPT_DIR}/soundlib/*.cpp ${OPENMPT_DIR}/sounddsp/*.cpp)
add_library(web_libopenmpt STATIC ${OPENMPT_PARTS}
  ${OPENMPT_DIR}/libopenmpt/libopenmpt_c.cpp
  ${OPENMPT_DIR}/libopenmpt/libopenmpt_cxx.cpp
  ${OPENMPT_DIR}/libopenmpt/libopenmpt_ext_impl.cpp
  ${OPENMPT_DIR}/libopenmpt/libopenmpt_impl.cpp)
# The version its own configure states, read from the package rather than written here.
file(STRINGS ${OPENMPT_DIR}/configure.ac OPENMPT_VERSION_DEFINES REGEX "^AC_DEFINE\\(\\[MPT_(SVNURL|SVNVERSION|SVNDATE|PACKAGE)\\]")
set(OPENMPT_VERSION_DEFINITIONS "")
foreach(line IN LISTS OPENMPT_VERSION_DEFINES)
  string(REGEX REPLACE "^AC_DEFINE\\(\\[([A-Z_]+)\\], \\[(.*)\\], \\[.*$" "\\1=\\2" define "${line}")
  list(APPEND OPENMPT_VERSION_DEFINITIONS "${define}")
endforeach()
set_source_files_properties(${OPENMPT_DIR}/common/version.cpp PROPERTIES COMPILE_DEFINITIONS "${OPENMPT_VERSION_DEFINITIONS}")
target_compile_definitions(web_libopenmpt PRIVATE LIBOPENMPT_BUILD)
target_include_directories(web_libopenmpt PRIVATE ${OPENMPT_DIR}/build/svn_version ${OPENMPT_DIR}/src
  ${OPENMPT_DIR}/common)
target_include_directories(web_libopenmpt SYSTEM PUBLIC ${OPENMPT_DIR})
set_target_properties(web_libopenmpt PROPERTIES CXX_STANDARD 17)

add_library(web_kissfft STATIC ${KISSFFT_DIR}/kiss_fft.c ${KISSFFT_DIR}/kiss_fftr.c)
target_compile_definitions(web_kissfft PUBLIC kiss_fft_scalar=float)
target_include_directories(web_kissfft SYSTEM PUBLIC ${KISSFFT_DIR})
