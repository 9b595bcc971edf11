# One static library per source folder, built from every .cpp in it, so a new
# component file needs no build edit.
function(kestrin_folder_library name dir)
  file(GLOB _srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT _srcs)
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARGN})
    return()
  endif()
  add_library(${name} STATIC ${_srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()

# One test executable per test folder; every .cpp in it is part of it.
function(kestrin_folder_tests name dir)
  file(GLOB _srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT _srcs)
    return()
  endif()
  add_executable(${name} ${_srcs})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    KESTRIN_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    KESTRIN_CONTENT_DIR="${PROJECT_SOURCE_DIR}/content"
    KESTRIN_FIXTURES_DIR="${PROJECT_SOURCE_DIR}/tests/fixtures")
  # Under the sanitizers tests/CMakeLists.txt adds the sanitizer options once ctest knows the tests.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT
    "KESTRIN_CONTENT=${PROJECT_SOURCE_DIR}/content")
endfunction()

# Warnings as errors on every compiled target defined under `dir`.
function(kestrin_apply_warnings dir)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_t ${_targets})
    get_target_property(_type ${_t} TYPE)
    if(_type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      target_compile_options(${_t} PRIVATE ${KESTRIN_WARNINGS})
    endif()
  endforeach()
  get_property(_subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_s ${_subs})
    kestrin_apply_warnings(${_s})
  endforeach()
endfunction()
