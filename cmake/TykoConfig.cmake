# Tyko::tyko is the shared library, for a Java host. Tyko::static is the engine alone, for a native host, which defines
# the platform services; it brings the C++ runtime along, so that a host in C alone links it too.
include(CMakeFindDependencyMacro)
find_dependency(Threads)
include(${CMAKE_CURRENT_LIST_DIR}/TykoTargets.cmake)
