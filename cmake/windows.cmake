# The Windows build (cross-compiled with mingw-w64, run under Wine): the libraries that build
# for Windows so far, and their tests, each test program run whole under Wine.
if(VNK_SANITIZE)
  message(FATAL_ERROR "The Windows build has no sanitizers")
endif()

# Header-only libraries are used as installed; only their own folders are put on the include
# path, never /usr/include itself, whose C library headers are Linux's.
set(VNK_WINDOWS_HEADERS ${CMAKE_BINARY_DIR}/linux-headers)
file(MAKE_DIRECTORY ${VNK_WINDOWS_HEADERS})
foreach(dir nlohmann fmt)
  file(CREATE_LINK /usr/include/${dir} ${VNK_WINDOWS_HEADERS}/${dir} SYMBOLIC)
endforeach()
add_library(vnk_linux_headers INTERFACE)
target_include_directories(vnk_linux_headers SYSTEM INTERFACE ${VNK_WINDOWS_HEADERS})
target_compile_definitions(vnk_linux_headers INTERFACE FMT_HEADER_ONLY)
add_library(nlohmann_json::nlohmann_json ALIAS vnk_linux_headers)
add_library(fmt::fmt ALIAS vnk_linux_headers)

# Windows 10 API level; Unicode Windows calls.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
find_package(Threads REQUIRED)

set(VNK_WINDOWS_PORTED_PLATFORM registry registry_windows process_list process_list_windows command_starter command_starter_windows environment program_folders clock timed_wait dynamic_library)
set(VNK_WINDOWS_PORTED_CORE edition json siphash time text files files_windows windows_path error_log thread)

function(vnk_windows_library name dir)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/libs/${dir}/src/)
  list(TRANSFORM ARG_SOURCES APPEND .cpp)
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/libs/${dir}/include)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# One test program run whole under Wine (one Wine start, not one per test case).
function(vnk_windows_tests name dir)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT VNK_BUILD_TESTS)
    return()
  endif()
  list(TRANSFORM ARG_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/libs/${dir}/tests/)
  list(TRANSFORM ARG_SOURCES APPEND _test.cpp)
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE VNK_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VNK_BINARY_DIR="${CMAKE_BINARY_DIR}")
  add_test(NAME windows.${name} COMMAND ${name} --gtest_brief=1)
  set_tests_properties(windows.${name} PROPERTIES TIMEOUT 120
    ENVIRONMENT "WINEPREFIX=${VNK_WINEPREFIX};VNK_SOURCE_DIR=${CMAKE_SOURCE_DIR};VNK_BINARY_DIR=${CMAKE_BINARY_DIR}")
endfunction()

if(VNK_BUILD_TESTS)
  execute_process(COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/windows-deps ${CMAKE_TOOLCHAIN_FILE}
    OUTPUT_VARIABLE gtest_prefix OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  list(APPEND CMAKE_FIND_ROOT_PATH ${gtest_prefix})
  find_package(GTest CONFIG REQUIRED)
  set(VNK_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "Wine prefix the Windows tests run in")
  enable_testing()
endif()

vnk_windows_library(vnk_core core SOURCES ${VNK_WINDOWS_PORTED_CORE}
  DEPS nlohmann_json::nlohmann_json fmt::fmt Threads::Threads)
vnk_windows_library(vnk_platform platform SOURCES ${VNK_WINDOWS_PORTED_PLATFORM} DEPS vnk_core)
vnk_windows_tests(vnk_core_tests core SOURCES siphash json text files windows_path DEPS vnk_core)
vnk_windows_tests(vnk_platform_tests platform SOURCES registry_windows processes_windows DEPS vnk_platform)
if(VNK_BUILD_TESTS)
  add_executable(vnk_echo_args ${CMAKE_SOURCE_DIR}/libs/platform/tests/windows/echo_args.cpp)
  target_link_options(vnk_echo_args PRIVATE -municode)
  target_link_libraries(vnk_echo_args PRIVATE vnk_core)
  add_dependencies(vnk_platform_tests vnk_echo_args)
endif()
