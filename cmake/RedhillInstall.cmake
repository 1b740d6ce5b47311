# SPDX-License-Identifier: MIT
# Install layout: the GNU folders, and the Python modules in the interpreter's site folder
# for the prefix given at install time (cmake --install --prefix, or cpack's /usr).
# The library goes to the multiarch folder under every prefix, not only /usr (GNUInstallDirs'
# choice): the prefix is known only when installing, and Debian's loader and pkg-config
# search lib/<triplet> under /usr/local as well.
# A build folder configured before holds GNUInstallDirs' "lib" (its default, not a choice: the
# demo's cached SDL search shows the folder is not new), which moves once; a folder given on a
# first configure, or changed later, stays.
if(CMAKE_LIBRARY_ARCHITECTURE AND NOT DEFINED CACHE{REDHILL_LIBDIR_CHOSEN})
  if(NOT DEFINED CMAKE_INSTALL_LIBDIR)
    set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH "Object code libraries (LIBDIR)")
  elseif(DEFINED CACHE{DEMO_SDL_FOUND} AND CMAKE_INSTALL_LIBDIR STREQUAL "lib")
    # The value alone: set(CACHE ... FORCE) would make a relative PATH absolute.
    set_property(CACHE CMAKE_INSTALL_LIBDIR PROPERTY VALUE lib/${CMAKE_LIBRARY_ARCHITECTURE})
  endif()
  set(REDHILL_LIBDIR_CHOSEN ON CACHE INTERNAL "CMAKE_INSTALL_LIBDIR was chosen")
endif()
include(GNUInstallDirs)

# What goes into which Debian package (packaging/CMakeLists.txt names them).
set(REDHILL_COMPONENT_LIB library)
set(REDHILL_COMPONENT_DEV development)
set(REDHILL_COMPONENT_PYTHON python)
set(REDHILL_COMPONENT_DEMO demo)

# Where Debian's python3 looks under a prefix: /usr has the distribution's folder, /usr/local
# the local one; any other prefix gets the plain layout and needs PYTHONPATH.
execute_process(
  COMMAND ${REDHILL_PYTHON} -c [[
import sysconfig
def under(scheme, base, prefix):
    path = sysconfig.get_path("platlib", scheme, vars={"base": base, "platbase": base})
    return path[len(prefix) + 1:] if path.startswith(prefix + "/") else ""
schemes = sysconfig.get_scheme_names()
system = under("deb_system", "/usr", "/usr") if "deb_system" in schemes else ""
local = under("posix_local", "/usr", "/usr/local") if "posix_local" in schemes else ""
plain = under("posix_prefix", "/prefix", "/prefix")
print(";".join([system or plain, local or plain, plain]), end="")
]]
  OUTPUT_VARIABLE redhill_python_site_dirs
  COMMAND_ERROR_IS_FATAL ANY)
list(GET redhill_python_site_dirs 0 REDHILL_PYTHONDIR_SYSTEM)
list(GET redhill_python_site_dirs 1 REDHILL_PYTHONDIR_LOCAL)
list(GET redhill_python_site_dirs 2 REDHILL_PYTHONDIR_PLAIN)

# The modules' RPATH is fixed when they are built, so every folder they may go to must be
# as far from the library's folder.
if(REDHILL_INSTALL_PYTHONDIR)
  set(redhill_python_dirs ${REDHILL_INSTALL_PYTHONDIR})
else()
  set(redhill_python_dirs ${REDHILL_PYTHONDIR_SYSTEM} ${REDHILL_PYTHONDIR_LOCAL} ${REDHILL_PYTHONDIR_PLAIN})
endif()
unset(REDHILL_PYTHON_MODULE_RPATH)
foreach(dir IN LISTS redhill_python_dirs)
  file(RELATIVE_PATH to_lib /prefix/${dir} /prefix/${CMAKE_INSTALL_LIBDIR})
  string(REGEX REPLACE "/$" "" to_lib "${to_lib}")
  if(DEFINED REDHILL_PYTHON_MODULE_RPATH AND NOT REDHILL_PYTHON_MODULE_RPATH STREQUAL "$ORIGIN/${to_lib}")
    message(FATAL_ERROR "Python site folders ${redhill_python_dirs} are not all as far from ${CMAKE_INSTALL_LIBDIR}")
  endif()
  set(REDHILL_PYTHON_MODULE_RPATH "$ORIGIN/${to_lib}")
endforeach()

# Sets REDHILL_PYTHON_DIR in the install script from the prefix it installs to.
set(REDHILL_PYTHON_DIR_CODE [=[
string(REGEX REPLACE "(.)/+$" "\\1" redhill_prefix "${CMAKE_INSTALL_PREFIX}")
if(NOT "@REDHILL_INSTALL_PYTHONDIR@" STREQUAL "")
  set(REDHILL_PYTHON_DIR "@REDHILL_INSTALL_PYTHONDIR@")
elseif(redhill_prefix STREQUAL "/usr")
  set(REDHILL_PYTHON_DIR "@REDHILL_PYTHONDIR_SYSTEM@")
elseif(redhill_prefix STREQUAL "/usr/local")
  set(REDHILL_PYTHON_DIR "@REDHILL_PYTHONDIR_LOCAL@")
else()
  set(REDHILL_PYTHON_DIR "@REDHILL_PYTHONDIR_PLAIN@")
endif()
]=])
string(CONFIGURE "${REDHILL_PYTHON_DIR_CODE}" REDHILL_PYTHON_DIR_CODE @ONLY)

# Installs a module made by redhill_python_module and its type stub side by side; the build
# keeps its own RPATH into the build folder. mypy reads no single-module stub from a site
# folder, only a stub package (PEP 561), so the stub goes there once more as <name>-stubs.
function(redhill_install_python_module name stub)
  set_target_properties(${name} PROPERTIES INSTALL_RPATH "${REDHILL_PYTHON_MODULE_RPATH}")
  install(CODE "${REDHILL_PYTHON_DIR_CODE}" COMPONENT ${REDHILL_COMPONENT_PYTHON})
  # Escaped: the folder is read when installing, once the code above has chosen it.
  install(TARGETS ${name} LIBRARY DESTINATION "\${REDHILL_PYTHON_DIR}" COMPONENT ${REDHILL_COMPONENT_PYTHON})
  install(FILES ${stub} DESTINATION "\${REDHILL_PYTHON_DIR}" COMPONENT ${REDHILL_COMPONENT_PYTHON})
  install(FILES ${stub} DESTINATION "\${REDHILL_PYTHON_DIR}/${name}-stubs" RENAME __init__.pyi
    COMPONENT ${REDHILL_COMPONENT_PYTHON})
endfunction()

# An RPATH that reaches the installed libraries from a program installed in `dir`.
function(redhill_install_rpath target dir)
  file(RELATIVE_PATH to_lib /prefix/${dir} /prefix/${CMAKE_INSTALL_LIBDIR})
  string(REGEX REPLACE "/$" "" to_lib "${to_lib}")
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${to_lib}")
endfunction()
