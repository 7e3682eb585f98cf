# `cmake --install`: the libraries, the headers, the jar, and a package for find_package(Tyko).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(package ${CMAKE_INSTALL_LIBDIR}/cmake/Tyko)
set_target_properties(tyko_static PROPERTIES EXPORT_NAME static)
install(TARGETS tyko_static EXPORT Tyko INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(TYKO_JAVA)
  set_target_properties(tyko_shared PROPERTIES EXPORT_NAME tyko)
  install(TARGETS tyko_shared EXPORT Tyko INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  install_jar(tyko_host DESTINATION ${CMAKE_INSTALL_DATADIR}/java)
endif()
install(DIRECTORY include/tyko TYPE INCLUDE)

install(EXPORT Tyko NAMESPACE Tyko:: FILE TykoTargets.cmake DESTINATION ${package})
write_basic_package_version_file(TykoConfigVersion.cmake COMPATIBILITY SameMajorVersion)
install(FILES cmake/TykoConfig.cmake ${PROJECT_BINARY_DIR}/TykoConfigVersion.cmake DESTINATION ${package})
