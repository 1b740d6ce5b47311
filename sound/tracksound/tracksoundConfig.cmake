# SPDX-License-Identifier: MIT
# find_package(tracksound) gives the imported target tracksound::tracksound.
include("${CMAKE_CURRENT_LIST_DIR}/tracksoundTargets.cmake")
