# Warnings and sanitizers apply to our own targets only, never to the outside libraries.
set(TOLLVANE_WARNINGS -Wall -Wextra -Werror)
if(TOLLVANE_FUZZ)
  # The fuzz build uses clang, whose warnings differ from GCC's: warn, do not fail.
  set(TOLLVANE_WARNINGS -Wall -Wextra)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(TOLLVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# tollvane_library(name SOURCES... ) : a static library of one src/ folder.
function(tollvane_library name)
  add_library(${name} STATIC ${ARGN})
  target_compile_options(${name} PRIVATE ${TOLLVANE_WARNINGS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
endfunction()

# tollvane_module(name [NO_INSTALL] SOURCES src... LIBS lib...) : libtollvane-<name>.so, loaded at run
# time by platform/Module.h. It carries its own copy of the static libraries it links and
# exports nothing but its entry function, so it cannot clash with the program's copies.
set(TOLLVANE_MODULE_DIR ${CMAKE_BINARY_DIR}/lib/tollvane)
add_custom_target(tollvane_modules)
function(tollvane_module name)
  cmake_parse_arguments(M "NO_INSTALL" "" "LIBS;SOURCES" ${ARGN})
  set(target tollvane_module_${name})
  add_library(${target} MODULE ${M_SOURCES})
  target_compile_options(${target} PRIVATE ${TOLLVANE_WARNINGS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${target} PRIVATE ${M_LIBS})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME tollvane-${name} PREFIX lib
    LIBRARY_OUTPUT_DIRECTORY ${TOLLVANE_MODULE_DIR}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL -Wl,-Bsymbolic)
  if(NOT TOLLVANE_FUZZ)
    # Every symbol resolved inside the module or its libraries (clang's sanitizer runtime
    # lives in the program, so the fuzz build cannot check this).
    target_link_options(${target} PRIVATE -Wl,-z,defs)
  endif()
  add_dependencies(tollvane_modules ${target})
  if(NOT M_NO_INSTALL)
    install(TARGETS ${target} LIBRARY DESTINATION lib/tollvane)
  endif()
endfunction()

function(tollvane_executable name)
  add_executable(${name} ${ARGN})
  add_dependencies(${name} tollvane_modules)
  target_compile_options(${name} PRIVATE ${TOLLVANE_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
endfunction()

# tollvane_test(name LIBS lib... SOURCES src...) : one GoogleTest binary, discovered by ctest.
# Test binaries create their QApplication in tests/support/TestMain.cpp after the list-tests check,
# so discovery runs without a display.
function(tollvane_test name)
  cmake_parse_arguments(T "" "" "LIBS;SOURCES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  add_dependencies(${name} tollvane_modules)
  target_compile_options(${name} PRIVATE ${TOLLVANE_WARNINGS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${T_LIBS} tollvane_testmain GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE TOLLVANE_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
                                             TOLLVANE_SHARE_DIR="${PROJECT_SOURCE_DIR}/share")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
