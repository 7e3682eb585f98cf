# Tyko::tyko is the shared library, for a Java host. Tyko::static is the engine alone, for a native host, which defines
# the platform services and enables the language CXX so that the C++ runtime is linked.
include(CMakeFindDependencyMacro)
find_dependency(Threads)
include(${CMAKE_CURRENT_LIST_DIR}/TykoTargets.cmake)
