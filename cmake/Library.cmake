# The library. The engine is compiled once: libtyko.a is the engine alone, and libtyko.so adds the JNI binding, which
# also brings the platform services. Every source file in a folder listed here is built.

set(TYKO_ENGINE_FOLDERS
    sdk/source/platform/porting
    sdk/source/pkg/util/src
    sdk/source/pkg/digest/src
    sdk/source/pkg/http/src
    sdk/source/platform/comm/http
    sdk/source/engine/core/src
    sdk/source/engine/tree/src
    hux/source/engine/hux
    hux/source/engine/hux/dl
    hux/source/engine/hux/sess
    hux/source/engine/hux/tman
    hux/source/engine/hux/tree
    hux/source/engine/hux/trg
    hux/source/engine/hux/wbxml
    hux/source/engine/syncml/sml/lib
    hux/source/engine/syncml/sml/mgr
    hux/source/engine/syncml/sml/wsm
    hux/source/engine/syncml/sml/xlt)

set(TYKO_BINDING_FOLDERS
    sdk/source/engine/core/jni
    sdk/source/platform/comm/android
    sdk/source/platform/java)

# Bulk data never passes through these folders, so a release build compiles them for size.
set(TYKO_COLD_FOLDERS
    sdk/source/engine/core/src
    sdk/source/engine/core/jni
    hux/source/engine/hux
    hux/source/engine/hux/sess
    hux/source/engine/hux/tman
    hux/source/engine/hux/trg
    hux/source/engine/hux/wbxml
    sdk/source/pkg/http/src
    sdk/source/platform/comm/http)

# Compiles the folders into the object library <name>. Whoever links that sees the folders' headers.
function(tyko_add_objects name)
  list(TRANSFORM ARGN PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE folders)
  list(TRANSFORM folders APPEND /*.cpp OUTPUT_VARIABLE patterns)
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  add_library(${name} OBJECT ${sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/include ${folders})
  target_compile_options(${name} PRIVATE -fno-exceptions -fno-rtti -ffunction-sections -fdata-sections
                                         -Wmissing-declarations)
  list(JOIN TYKO_COLD_FOLDERS | cold)
  list(FILTER sources INCLUDE REGEX "/(${cold})/[^/]+$")
  set_source_files_properties(${sources} PROPERTIES COMPILE_OPTIONS $<$<CONFIG:Release>:-Os>)
  set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

tyko_add_objects(tyko_engine ${TYKO_ENGINE_FOLDERS})

add_library(tyko_static STATIC $<TARGET_OBJECTS:tyko_engine>)
target_link_libraries(tyko_static PUBLIC Threads::Threads)
# A host written in C alone is linked by the C compiler, which leaves out the C++ runtime that the engine needs: the
# libraries that the C++ compiler links beyond those of the C compiler come with the engine then.
set(cxx_runtime ${CMAKE_CXX_IMPLICIT_LINK_LIBRARIES})
list(REMOVE_ITEM cxx_runtime ${CMAKE_C_IMPLICIT_LINK_LIBRARIES})
list(TRANSFORM cxx_runtime REPLACE ".+" "$<$<NOT:$<LINK_LANGUAGE:CXX>>:\\0>")
target_link_libraries(tyko_static INTERFACE ${cxx_runtime})

set(libraries tyko_static)
if(TYKO_JAVA)
  # Only the JNI headers: the VM that loads the library is not linked.
  find_package(JNI REQUIRED OPTIONAL_COMPONENTS JVM)
  tyko_add_objects(tyko_binding ${TYKO_BINDING_FOLDERS})
  target_link_libraries(tyko_binding PUBLIC tyko_engine JNI::JNI)
  # A native method is declared by its Java class.
  target_compile_options(tyko_binding PRIVATE -Wno-missing-declarations)

  add_library(tyko_shared SHARED $<TARGET_OBJECTS:tyko_engine> $<TARGET_OBJECTS:tyko_binding>)
  target_link_libraries(tyko_shared PRIVATE Threads::Threads $<$<BOOL:${ANDROID}>:log>)
  set(exports ${CMAKE_CURRENT_LIST_DIR}/exports.map)
  # The engine's calls to its own exported functions bind within the library, as no host replaces them: they need no
  # PLT entry, no slot in the GOT and no relocation, and the library is smaller for it.
  target_link_options(tyko_shared PRIVATE LINKER:--version-script=${exports} LINKER:--gc-sections LINKER:--as-needed
                                          LINKER:-z,defs LINKER:-Bsymbolic-functions)
  set_target_properties(tyko_shared PROPERTIES LINK_DEPENDS ${exports})
  list(APPEND libraries tyko_shared)
endif()

foreach(library IN LISTS libraries)
  set_target_properties(${library} PROPERTIES OUTPUT_NAME tyko)
  target_include_directories(${library} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>)
endforeach()
