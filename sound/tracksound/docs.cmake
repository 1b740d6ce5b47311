# SPDX-License-Identifier: MIT
# The reference for users of the library, built from its header alone: build/docs/html. An
# undocumented or wrongly documented declaration fails the build (and tracksound_docs_test).
find_package(Doxygen)
if(NOT DOXYGEN_FOUND)
  message(STATUS "doxygen not found: no tracksound_docs target")
  return()
endif()

set(DOXYGEN_PROJECT_NAME tracksound)
set(DOXYGEN_PROJECT_NUMBER ${TRACKSOUND_VERSION})
set(DOXYGEN_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/docs)
set(DOXYGEN_GENERATE_HTML YES)
set(DOXYGEN_GENERATE_LATEX NO)
set(DOXYGEN_OPTIMIZE_OUTPUT_FOR_C YES)
set(DOXYGEN_EXTRACT_ALL NO)
set(DOXYGEN_WARN_IF_UNDOCUMENTED YES)
set(DOXYGEN_WARN_IF_DOC_ERROR YES)
set(DOXYGEN_WARN_NO_PARAMDOC YES)
set(DOXYGEN_WARN_AS_ERROR FAIL_ON_WARNINGS)
set(DOXYGEN_WARN_LOGFILE ${PROJECT_BINARY_DIR}/docs/warnings.log)
set(DOXYGEN_QUIET YES)
set(DOXYGEN_FULL_PATH_NAMES NO)
# The header's own `extern "C"` and include guard are no part of the reference.
set(DOXYGEN_ENABLE_PREPROCESSING YES)
doxygen_add_docs(tracksound_docs ${CMAKE_CURRENT_SOURCE_DIR}/include/tracksound.h
  COMMENT "Making the tracksound reference in ${PROJECT_BINARY_DIR}/docs")

# The same run as the target, so that a declaration added without its documentation fails the
# tests too, not only a build that asks for the reference.
# Doxygen opens its warnings log before it makes the folder.
file(MAKE_DIRECTORY ${DOXYGEN_OUTPUT_DIRECTORY})
redhill_test_labels(docs_labels cpp tracksound unit)
add_test(NAME tracksound_docs_test COMMAND ${DOXYGEN_EXECUTABLE} ${CMAKE_CURRENT_BINARY_DIR}/Doxyfile.tracksound_docs
  WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
set_tests_properties(tracksound_docs_test PROPERTIES LABELS "${docs_labels}")
