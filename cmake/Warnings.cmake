# Warnings for our own targets; sanitizers for the whole build when asked.
add_library(veltrop_warnings INTERFACE)
target_compile_options(veltrop_warnings INTERFACE -Wall -Wextra -Wpedantic)
# Qt's own headers are included as system headers by its CMake targets.

if(VELTROP_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Adds a library of one layer with warnings on.
function(veltrop_layer name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC "${CMAKE_SOURCE_DIR}/src")
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE veltrop_warnings)
endfunction()

# Adds a QtTest executable registered with ctest. Extra ENV entries are set for the run.
function(veltrop_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;DEPS;ENV;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} Qt6::Test veltrop_warnings)
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/src" "${CMAKE_SOURCE_DIR}/tests")
  add_test(NAME ${name} COMMAND ${name})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1;VELTROP_RESOURCE_DIR=${VELTROP_RESOURCE_DIR};${A_ENV}")
  if(A_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}")
  endif()
endfunction()

# Links xcb into a layer where pkg-config finds it and defines VELTROP_HAVE_XCB;
# without it the layer builds its fallback. Returns the result in <found_var>.
function(veltrop_optional_xcb target found_var)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(VELTROP_XCB QUIET IMPORTED_TARGET xcb)
  endif()
  if(VELTROP_XCB_FOUND)
    target_link_libraries(${target} PRIVATE PkgConfig::VELTROP_XCB)
    target_compile_definitions(${target} PRIVATE VELTROP_HAVE_XCB)
  endif()
  set(${found_var} ${VELTROP_XCB_FOUND} PARENT_SCOPE)
endfunction()
