# Shared build helpers: dependencies, warnings, tests, fuzzers, program folder.
find_package(PkgConfig REQUIRED)

# Rebuilds after a branch switch or in a second work tree reuse earlier compiler output.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()
find_package(Threads REQUIRED)
pkg_check_modules(GLOOX REQUIRED IMPORTED_TARGET gloox)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_check_modules(JSONCPP REQUIRED IMPORTED_TARGET jsoncpp)
pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
# libcurl is loaded at its first use; the name to load is the SONAME of the library the
# development package links.
execute_process(COMMAND objdump -p ${pkgcfg_lib_CURL_curl} OUTPUT_VARIABLE curl_dynamic
  RESULT_VARIABLE curl_dump_result)
if(NOT curl_dump_result EQUAL 0 OR NOT curl_dynamic MATCHES "SONAME +([^ \n]+)")
  message(FATAL_ERROR "cannot read the SONAME of ${pkgcfg_lib_CURL_curl}")
endif()
set(LUMORA_CURL_SONAME ${CMAKE_MATCH_1})
pkg_check_modules(PUGIXML REQUIRED IMPORTED_TARGET pugixml)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
find_package(GTest REQUIRED)
include(GoogleTest)

if(LUMORA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(LUMORA_FUZZ)
  # Everything a fuzzer links carries the coverage that steers it and the sanitizers.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

function(lumora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# lumora_library(NAME SOURCES ... LIBS ...): a static library of one module.
function(lumora_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    message(STATUS "${name}: no sources yet, skipped")
    return()
  endif()
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  lumora_warnings(${name})
endfunction()

# lumora_test(NAME SOURCES ... LIBS ... [LABELS ...] [WHOLE_PROGRAM]): a GoogleTest program
# run by CTest. Test programs live outside the program folder so that it stays as shipped.
# WHOLE_PROGRAM makes the program one CTest test instead of one per TEST, for programs
# that start an expensive shared environment (the site stand-in and prosody) once.
function(lumora_test name)
  cmake_parse_arguments(ARG "WHOLE_PROGRAM" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(LUMORA_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main Threads::Threads)
  if(TARGET lumora_test_support)
    target_link_libraries(${name} PRIVATE lumora_test_support)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    LUMORA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    LUMORA_PROGRAM_DIR="${CMAKE_BINARY_DIR}/bin"
    LUMORA_BINARY_DIR="${CMAKE_BINARY_DIR}")
  lumora_warnings(${name})
  set(test_environment "QT_QPA_PLATFORM=offscreen;QTWEBENGINE_DISABLE_SANDBOX=1")
  if(ARG_WHOLE_PROGRAM)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "${test_environment}")
  else()
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES LABELS "${ARG_LABELS}" ENVIRONMENT "${test_environment}")
  endif()
endfunction()

# lumora_fuzzer(NAME SOURCES ... LIBS ...): a libFuzzer target, built only with the fuzz preset.
function(lumora_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT LUMORA_FUZZ)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

# lumora_bench(NAME SOURCES ... LIBS ... [DEFINITIONS ...]): a Google Benchmark program,
# run by hand.
function(lumora_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;DEFINITIONS" ${ARGN})
  if(LUMORA_FUZZ OR LUMORA_SANITIZE)
    return()
  endif()
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark Threads::Threads)
  target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  lumora_warnings(${name})
endfunction()

# The files of dist/ are copied into the program folder at every build.
function(lumora_copy_dist)
  if(EXISTS ${PROJECT_SOURCE_DIR}/dist)
    add_custom_target(program_folder ALL
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/dist ${LUMORA_PROGRAM_DIR}
      COMMENT "Laying out the program folder")
  endif()
endfunction()

# Every *.cpp of a folder's tests/ goes into one test program; every *.cpp of its fuzz/
# into one fuzzer each.
function(lumora_module_tests folder label)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  foreach(lib ${ARG_LIBS})
    if(NOT TARGET ${lib})
      return()
    endif()
  endforeach()
  string(REPLACE "/" "_" stem ${folder})
  file(GLOB test_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/tests/*.cpp)
  if(test_sources)
    lumora_test(${stem}_tests SOURCES ${test_sources} LIBS ${ARG_LIBS} LABELS ${label})
  endif()
  file(GLOB fuzz_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/fuzz/*.cpp)
  foreach(src ${fuzz_sources})
    get_filename_component(fname ${src} NAME_WE)
    lumora_fuzzer(fuzz_${fname} SOURCES ${src} LIBS ${ARG_LIBS})
  endforeach()
endfunction()
