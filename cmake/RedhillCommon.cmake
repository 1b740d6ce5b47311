# SPDX-License-Identifier: MIT
# Settings shared by every deliverable: what the options of the root CMakeLists.txt turn on,
# warnings, Python and test helpers.

# Debian's interpreter: the one on PATH here may be another build that cannot see Debian's packages.
set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "Debian's CPython 3.11")
find_package(Python3 3.11 EXACT REQUIRED COMPONENTS Interpreter Development.Module)
set(REDHILL_PYTHON ${Python3_EXECUTABLE})

# Debian's Boost.Python for that interpreter, under one name for every module.
set(REDHILL_BOOST_PYTHON_COMPONENT python${Python3_VERSION_MAJOR}${Python3_VERSION_MINOR})
find_package(Boost REQUIRED COMPONENTS ${REDHILL_BOOST_PYTHON_COMPONENT})
add_library(Redhill::BoostPython ALIAS Boost::${REDHILL_BOOST_PYTHON_COMPONENT})

find_package(PkgConfig REQUIRED)
find_package(GTest REQUIRED)
include(GoogleTest)

# Python extension modules land here so tests can import them by name.
set(REDHILL_PYTHON_MODULE_DIR ${CMAKE_BINARY_DIR}/python)

if(REDHILL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(REDHILL_TSAN)
  if(REDHILL_SANITIZE)
    message(FATAL_ERROR "REDHILL_TSAN and REDHILL_SANITIZE cannot be combined")
  endif()
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(REDHILL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT REDHILL_SANITIZE)
    message(FATAL_ERROR "REDHILL_FUZZ needs CC=clang CXX=clang++ and -DREDHILL_SANITIZE=ON")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()

if(REDHILL_THREAD_SAFETY AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "REDHILL_THREAD_SAFETY needs CXX=clang++")
endif()

# Our own code only: headers of imported targets come in as system headers and stay quiet.
function(redhill_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # Who holds which lock, as the annotations of sound/tracksound/src/thread_annotations.h say;
  # the beta part checks their order.
  if(REDHILL_THREAD_SAFETY)
    target_compile_options(${target} PRIVATE -Wthread-safety -Wthread-safety-beta)
  endif()
  if(REDHILL_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
    # Under the sanitizers GCC 12 reports std::function members in libstdc++'s own <regex>
    # as maybe uninitialized: shown, but not an error.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND (REDHILL_SANITIZE OR REDHILL_TSAN))
      target_compile_options(${target} PRIVATE -Wno-error=maybe-uninitialized)
    endif()
  endif()
endfunction()

# A Python extension module named `name`, with the interpreter's ABI suffix
# (name.cpython-311-x86_64-linux-gnu.so), placed in REDHILL_PYTHON_MODULE_DIR.
function(redhill_python_module name)
  Python3_add_library(${name} MODULE WITH_SOABI ${ARGN})
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${REDHILL_PYTHON_MODULE_DIR}
    CXX_VISIBILITY_PRESET hidden
    C_VISIBILITY_PRESET hidden)
  redhill_warnings(${name})
endfunction()

# Every test carries the label of the one deliverable it checks, beside its kinds (unit, gl,
# program, soak, threads, locks, install). A folder names its deliverable in REDHILL_DELIVERABLE;
# DELIVERABLE overrides it for one test. `install` stands for the packaging and its tests.
set(REDHILL_DELIVERABLES demo tracksound sonavox tintfix mesa tools install)
function(redhill_test_labels out language deliverable)
  if(NOT deliverable)
    message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: a test names no deliverable (set REDHILL_DELIVERABLE or pass DELIVERABLE)")
  endif()
  if(NOT deliverable IN_LIST REDHILL_DELIVERABLES)
    message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: '${deliverable}' is not one of ${REDHILL_DELIVERABLES}")
  endif()
  foreach(kind IN LISTS ARGN)
    if(kind IN_LIST REDHILL_DELIVERABLES AND NOT kind STREQUAL deliverable)
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: label '${kind}' names a second deliverable")
    endif()
  endforeach()
  set(labels ${language} ${ARGN} ${deliverable})
  list(REMOVE_DUPLICATES labels)
  set(${out} ${labels} PARENT_SCOPE)
endfunction()

# The ASan + UBSan build runs the Python tests in Debian's python3, which is not instrumented:
# every interpreter of a test starts itself again with the runtimes preloaded (libstdc++ too, so
# ASan finds __cxa_throw at start), and keeps the preload from the other programs it starts
# (sanitized_python/sitecustomize.py).
if(REDHILL_SANITIZE)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(runtimes libasan.so libubsan.so libstdc++.so.6)
  else()
    # clang's ASan runtime holds UBSan's.
    set(runtimes libclang_rt.asan-${CMAKE_SYSTEM_PROCESSOR}.so libstdc++.so.6)
  endif()
  set(REDHILL_SANITIZER_PRELOAD)
  foreach(runtime IN LISTS runtimes)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
      OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    if(NOT IS_ABSOLUTE "${path}" OR NOT EXISTS "${path}")
      message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not find the runtime ${runtime}")
    endif()
    list(APPEND REDHILL_SANITIZER_PRELOAD ${path})
  endforeach()
  list(JOIN REDHILL_SANITIZER_PRELOAD " " REDHILL_SANITIZER_PRELOAD)
  set(REDHILL_SANITIZED_PYTHON_DIR ${CMAKE_CURRENT_LIST_DIR}/sanitized_python)
endif()

# A pytest file run through ctest, with the built modules importable.
# LABELS: the test's kinds; DELIVERABLE: see redhill_test_labels; ENVIRONMENT: more variables;
# PROPERTIES: more test properties.
function(redhill_pytest name file)
  # The ThreadSanitizer build is of the C++ threads tests alone (scripts/test-threads.sh builds
  # nothing else); in an interpreter that is not instrumented it would report false races.
  if(REDHILL_TSAN)
    return()
  endif()
  cmake_parse_arguments(ARG "" "DELIVERABLE" "LABELS;ENVIRONMENT;PROPERTIES" ${ARGN})
  if(NOT ARG_DELIVERABLE)
    set(ARG_DELIVERABLE ${REDHILL_DELIVERABLE})
  endif()
  redhill_test_labels(labels python "${ARG_DELIVERABLE}" ${ARG_LABELS})
  set(pythonpath ${REDHILL_PYTHON_MODULE_DIR} ${CMAKE_SOURCE_DIR}/support)
  set(sanitizer_environment)
  if(REDHILL_SANITIZE)
    list(APPEND pythonpath ${REDHILL_SANITIZED_PYTHON_DIR})
    set(sanitizer_environment
      "REDHILL_SANITIZER_PRELOAD=${REDHILL_SANITIZER_PRELOAD}"
      "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
  endif()
  list(JOIN pythonpath ":" pythonpath)
  add_test(NAME ${name}
    COMMAND ${REDHILL_PYTHON} -m pytest -q -p no:cacheprovider ${file}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(${name} PROPERTIES
    LABELS "${labels}"
    ENVIRONMENT "PYTHONPATH=${pythonpath};REDHILL_BUILD_DIR=${CMAKE_BINARY_DIR};REDHILL_SOURCE_DIR=${CMAKE_SOURCE_DIR};PYTHONDONTWRITEBYTECODE=1;${sanitizer_environment};${ARG_ENVIRONMENT}")
  if(ARG_PROPERTIES)
    set_tests_properties(${name} PROPERTIES ${ARG_PROPERTIES})
  endif()
endfunction()

# A GoogleTest executable whose cases are registered one by one with ctest.
# LABELS, DELIVERABLE: as for redhill_pytest; PROPERTIES: more properties of every case.
function(redhill_gtest name)
  cmake_parse_arguments(ARG "" "DELIVERABLE" "SOURCES;LIBS;LABELS;PROPERTIES" ${ARGN})
  if(NOT ARG_DELIVERABLE)
    set(ARG_DELIVERABLE ${REDHILL_DELIVERABLE})
  endif()
  redhill_test_labels(labels cpp "${ARG_DELIVERABLE}" ${ARG_LABELS})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main ${ARG_LIBS})
  redhill_warnings(${name})
  set(extra_properties)
  if(ARG_PROPERTIES)
    set(extra_properties PROPERTIES ${ARG_PROPERTIES})
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    DISCOVERY_TIMEOUT 60
    # Parameter values print as raw bytes (addresses included): keep the cases' own names.
    NO_PRETTY_VALUES
    ${extra_properties})
  # Labels are set after discovery: passed through the discovery script, a label list
  # would be split at each ';' into separate properties.
  set(label_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${label_script}
    "if(DEFINED ${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"${labels}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_script})
endfunction()
