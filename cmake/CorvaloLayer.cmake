# One library per layer. A layer's sources are the .cpp files of its folder
# (recursively, leaving out the sub-folders named in EXCLUDE, which are
# libraries of their own); a layer without sources yet is an interface
# library so the layers above can already name it.
#
# The layers are static libraries, linked into the program as players get
# it. The sanitizer build of the tests makes them shared instead: its
# instrumentation makes each layer tens of megabytes, which some two
# hundred and eighty test programs would otherwise each carry a copy of.
option(CORVALO_SHARED_LAYERS "Build the layers as shared libraries" OFF)
function(corvalo_layer name)
  cmake_parse_arguments(L "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(dir ${L_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${dir}/")
  endforeach()
  if(sources)
    if(CORVALO_SHARED_LAYERS)
      add_library(${name} SHARED ${sources})
    else()
      add_library(${name} STATIC ${sources})
    endif()
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} PUBLIC ${L_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
    target_link_libraries(${name} INTERFACE ${L_DEPS})
  endif()
endfunction()

# One test program per *_test.cpp file, linked against the given libraries.
# Programs are put in the test folder's mirror in the build tree.
# corvalo_tests(LIBS ... [SLOW test ...]): a test program named after SLOW
# plays the whole game on a real rasteriser and may take ten minutes.
function(corvalo_tests)
  cmake_parse_arguments(T "" "" "LIBS;SLOW" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp)
  foreach(src ${tests})
    get_filename_component(stem ${src} NAME_WE)
    add_executable(${stem} ${src})
    target_link_libraries(${stem} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
    # Shared test helpers are included as "support/...".
    target_include_directories(${stem} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
    target_compile_definitions(${stem} PRIVATE
      CORVALO_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data"
      CORVALO_BINARY_DIR="${CMAKE_BINARY_DIR}")
    # A test that hangs fails after two minutes instead of holding up the run.
    # Parameter values stay out of the test names: some print as raw bytes.
    set(timeout 120)
    if(stem IN_LIST T_SLOW)
      set(timeout 600)
    endif()
    gtest_discover_tests(${stem} DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES PROPERTIES TIMEOUT ${timeout})
    corvalo_test_environment(${stem} "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
  endforeach()
endfunction()

# Gives every test found in a test program the environment variables in
# the list. The discovery hands its properties on as one flat list, so an
# ENVIRONMENT of two variables would arrive cut at its semicolon (the
# second variable read as a property name): ctest reads a file of the
# folder's after the discovered tests instead, which sets the whole list
# on the tests the discovery named (its <program>_TESTS).
function(corvalo_test_environment stem variables)
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${stem}_environment.cmake)
  file(CONFIGURE OUTPUT ${file} @ONLY CONTENT
"if(@stem@_TESTS)
  set_tests_properties(\${@stem@_TESTS} PROPERTIES ENVIRONMENT [==[@variables@]==])
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()
