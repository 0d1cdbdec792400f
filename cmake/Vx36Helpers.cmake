# One library per source folder: every .cpp directly in the folder (not in its subfolders).
function(vx36_folder_library name folder)
  file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
  file(GLOB headers CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/${folder}/*.h")
  if(sources)
    add_library(${name} STATIC ${sources} ${headers})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# One test executable per tests/ folder (every .cpp directly in it), each GoogleTest case a CTest test.
function(vx36_folder_test name folder)
  file(GLOB sources CONFIGURE_DEPENDS "${PROJECT_SOURCE_DIR}/tests/${folder}/*.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  # A folder whose tests need an application object brings its own main.cpp.
  if(EXISTS "${PROJECT_SOURCE_DIR}/tests/${folder}/main.cpp")
    set(gtest_target GTest::gtest)
  else()
    set(gtest_target GTest::gtest_main)
  endif()
  target_link_libraries(${name} PRIVATE vx36_testsupport ${gtest_target} ${ARGN})
  # The layer check judges what a test links by the layer its folder tests.
  set_target_properties(${name} PROPERTIES VX36_TEST_FOLDER "${folder}")
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VX36_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data"
               TIMEOUT 300)
endfunction()

# What each library and executable of the given source directories links, for the layer check: a
# line a target, "name<TAB>tests folder (test executables only)<TAB>linked;names", written when
# the build is generated, so that links added after this call count too.
function(vx36_write_link_table output)
  set(lines "")
  foreach(dir IN LISTS ARGN)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "INTERFACE_LIBRARY")
        set(property INTERFACE_LINK_LIBRARIES)
      elseif(type MATCHES "LIBRARY|EXECUTABLE")
        set(property LINK_LIBRARIES)
      else()
        continue()
      endif()
      get_target_property(folder ${target} VX36_TEST_FOLDER)
      if(NOT folder)
        set(folder "")
      endif()
      string(APPEND lines "${target}\t${folder}\t$<TARGET_PROPERTY:${target},${property}>\n")
    endforeach()
  endforeach()
  file(GENERATE OUTPUT "${output}" CONTENT "${lines}")
endfunction()
