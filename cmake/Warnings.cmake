# SPDX-License-Identifier: GPL-3.0-or-later
# Warnings for our own targets; sanitizers for the whole build when asked.
add_library(veltrop_warnings INTERFACE)
target_compile_options(veltrop_warnings INTERFACE -Wall -Wextra -Wpedantic)
# Qt's own headers are included as system headers by its CMake targets.

if(VELTROP_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Adds the library veltrop_<layer> of the folder src/<layer>, with warnings on.
# PUBLIC lists what its headers need, PRIVATE what only its sources need.
# Its headers are included as "<layer>/Name.h"; a target sees the headers of
# the layers it links and no others, so a layer cannot reach above itself.
function(veltrop_layer layer)
  cmake_parse_arguments(A "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  set(name veltrop_${layer})
  add_library(${name} STATIC ${A_SOURCES})
  veltrop_layer_headers(${name} ${layer} PUBLIC)
  target_link_libraries(${name} PUBLIC ${A_PUBLIC} PRIVATE ${A_PRIVATE} veltrop_warnings)
endfunction()

# Lets target include the headers of src/<layer> as "<layer>/Name.h", through
# a folder that holds that layer alone (a link to it in the build tree).
function(veltrop_layer_headers target layer scope)
  set(root "${CMAKE_BINARY_DIR}/layers/${layer}")
  file(MAKE_DIRECTORY "${root}")
  file(CREATE_LINK "${CMAKE_SOURCE_DIR}/src/${layer}" "${root}/${layer}" SYMBOLIC)
  target_include_directories(${target} ${scope} "${root}")
endfunction()

# Adds a QtTest executable registered with ctest. Extra ENV entries are set for the run.
function(veltrop_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;DEPS;ENV;LABELS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} Qt6::Test veltrop_warnings)
  target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/tests")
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
