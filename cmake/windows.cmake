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
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN _CRT_RAND_S)
find_package(Threads REQUIRED)
# A narrow string never becomes a path implicitly (it would be read in the ANSI code page):
# every C++ file of the build fails to compile on such a conversion.
add_compile_options("$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${CMAKE_SOURCE_DIR}/cmake/windows_narrow_paths.hpp>")

set(VNK_WINDOWS_PORTED_PLATFORM registry registry_windows process_list process_list_windows command_starter command_starter_windows environment program_folders clock timed_wait dynamic_library links_windows file_times file_times_windows drives_windows disk_space_windows os_version_windows process_memory_windows)
set(VNK_WINDOWS_PORTED_CORE edition json siphash time text files files_windows file_stamp file_stamp_windows windows_path error_log thread state_file sha256_windows fd_io folder_handle folder_handle_windows windows_errno file_writes workers)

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

# Libraries cross-built from Debian's sources and GoogleTest, cached outside the checkout.
execute_process(COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/windows-deps ${CMAKE_TOOLCHAIN_FILE}
  OUTPUT_VARIABLE vnk_windows_deps OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
list(APPEND CMAKE_FIND_ROOT_PATH ${vnk_windows_deps})

# vnk_windows_import(<target> HEADER <file> LIBS <names>... [SYSTEM_LIBS <names>...])
#   A static library of the dependency cache as an imported target, under the name the Linux
#   build's finders give it.
function(vnk_windows_import target)
  cmake_parse_arguments(ARG "" "HEADER" "LIBS;SYSTEM_LIBS" ${ARGN})
  string(MAKE_C_IDENTIFIER ${target} id)
  # Looked up at every configure, so a cache folder of a newer recipe is taken up.
  find_path(found_${id}_include ${ARG_HEADER} REQUIRED NO_CACHE)
  add_library(${target} INTERFACE IMPORTED)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${found_${id}_include})
  foreach(lib ${ARG_LIBS})
    find_library(found_${id}_${lib} NAMES lib${lib}.a REQUIRED NO_CACHE)
    target_link_libraries(${target} INTERFACE ${found_${id}_${lib}})
  endforeach()
  target_link_libraries(${target} INTERFACE ${ARG_SYSTEM_LIBS})
endfunction()
vnk_windows_import(PkgConfig::ZSTD HEADER zstd.h LIBS zstd)
vnk_windows_import(ZLIB::ZLIB HEADER zlib.h LIBS z)
vnk_windows_import(PNG::PNG HEADER png.h LIBS png16 SYSTEM_LIBS ZLIB::ZLIB)
vnk_windows_import(PkgConfig::BROTLI HEADER brotli/encode.h LIBS brotlienc-static brotlidec-static brotlicommon-static)
vnk_windows_import(PkgConfig::LIBZIP HEADER zip.h LIBS zip SYSTEM_LIBS ZLIB::ZLIB bcrypt advapi32)
vnk_windows_import(vnk_unrar HEADER unrar/dll.hpp LIBS unrar SYSTEM_LIBS powrprof wbemuuid ole32 oleaut32)
# xxHash is used as installed, its functions compiled into each user.
file(CREATE_LINK /usr/include/xxhash.h ${VNK_WINDOWS_HEADERS}/xxhash.h SYMBOLIC)
add_library(vnk_xxhash INTERFACE)
target_link_libraries(vnk_xxhash INTERFACE vnk_linux_headers)
target_compile_definitions(vnk_xxhash INTERFACE XXH_INLINE_ALL)
add_library(PkgConfig::XXHASH ALIAS vnk_xxhash)

# Programs the build runs on this machine are built for it, by its own compiler.
function(vnk_host_tool name source)
  set(out ${CMAKE_BINARY_DIR}/host/${name})
  add_custom_command(OUTPUT ${out}
    COMMAND c++ -std=c++23 -O1 -o ${out} ${CMAKE_SOURCE_DIR}/${source}
    DEPENDS ${CMAKE_SOURCE_DIR}/${source} COMMENT "Building ${name} for this machine" VERBATIM)
  add_custom_target(${name}_host DEPENDS ${out})
  set(${name}_host ${out} PARENT_SCOPE)
endfunction()

if(VNK_BUILD_TESTS)
  find_package(GTest CONFIG REQUIRED)
  set(VNK_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "Wine prefix the Windows tests run in")
  enable_testing()
endif()

vnk_windows_library(vnk_core core SOURCES ${VNK_WINDOWS_PORTED_CORE}
  DEPS nlohmann_json::nlohmann_json fmt::fmt Threads::Threads bcrypt)
vnk_windows_library(vnk_platform platform SOURCES ${VNK_WINDOWS_PORTED_PLATFORM} DEPS vnk_core)
vnk_windows_tests(vnk_core_tests core SOURCES bytes siphash json text files files_windows windows_path state_file_windows sha256 folder_handle DEPS vnk_core)
vnk_windows_tests(vnk_platform_tests platform SOURCES registry_windows processes_windows links_times_windows machine_windows junctions_windows
  update_restart_windows DEPS vnk_platform)
if(VNK_BUILD_TESTS)
  target_include_directories(vnk_platform_tests PRIVATE ${CMAKE_SOURCE_DIR}/libs/platform/src)
  # Child programs of the tests: an argument echo, and a program with the stand-in installer
  # that replaces its file.
  foreach(child echo_args stand_in_installer stand_in_program)
    add_executable(vnk_${child} ${CMAKE_SOURCE_DIR}/libs/platform/tests/windows/${child}.cpp)
    target_link_options(vnk_${child} PRIVATE -municode)
    target_link_libraries(vnk_${child} PRIVATE vnk_core)
    add_dependencies(vnk_platform_tests vnk_${child})
  endforeach()
  target_link_libraries(vnk_stand_in_program PRIVATE vnk_platform)
endif()

# Career saves: every source of the library, with the data files built into it.
vnk_host_tool(vnk_embed tools/embed/embed.cpp)
include(${CMAKE_SOURCE_DIR}/libs/save/embedded_data.cmake)
set(embedded_cpp ${CMAKE_BINARY_DIR}/libs/save/embedded_files.cpp)
add_custom_command(OUTPUT ${embedded_cpp}
  COMMAND ${vnk_embed_host} ${embedded_cpp} ${CMAKE_SOURCE_DIR} ${VNK_EMBEDDED_DATA}
  DEPENDS ${vnk_embed_host} ${VNK_EMBEDDED_INPUTS} COMMENT "Embedding data files" VERBATIM)
file(GLOB_RECURSE save_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/libs/save/src/*.cpp)
add_library(vnk_save STATIC ${save_srcs} ${embedded_cpp})
target_include_directories(vnk_save PUBLIC ${CMAKE_SOURCE_DIR}/libs/save/include PRIVATE ${CMAKE_SOURCE_DIR}/libs/save/src)
target_link_libraries(vnk_save PUBLIC vnk_core PRIVATE PkgConfig::ZSTD PkgConfig::XXHASH ZLIB::ZLIB)

if(VNK_BUILD_TESTS)
  # The fixture writers the save tests use.
  set(support_srcs t3db_writer save_writer synthetic_save season_writer synthetic_season club_writer synthetic_club)
  list(TRANSFORM support_srcs PREPEND ${CMAKE_SOURCE_DIR}/tests/support/)
  list(TRANSFORM support_srcs APPEND .cpp)
  add_library(vnk_save_support STATIC ${support_srcs})
  target_include_directories(vnk_save_support PUBLIC ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(vnk_save_support PUBLIC vnk_save PkgConfig::ZSTD)
  file(GLOB save_tests RELATIVE ${CMAKE_SOURCE_DIR}/libs/save/tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/libs/save/tests/*_test.cpp)
  list(TRANSFORM save_tests REPLACE "_test\\.cpp$" "")
  vnk_windows_tests(vnk_save_tests save SOURCES ${save_tests} DEPS vnk_save_support PkgConfig::XXHASH)
  target_include_directories(vnk_save_tests PRIVATE ${CMAKE_SOURCE_DIR}/libs/save/src)
endif()

# The shell's pieces that build for Windows so far.
vnk_windows_library(vnk_shell shell SOURCES second_start single_instance_windows DEPS vnk_core PkgConfig::XXHASH)
vnk_windows_tests(vnk_shell_tests shell SOURCES single_instance_windows DEPS vnk_shell)

# The overlay's platform facilities on Windows: thread queues, hot keys, key injection, the
# desktop, gamepads and timers.
target_sources(vnk_platform PRIVATE ${CMAKE_SOURCE_DIR}/libs/platform/src/thread_messages_windows.cpp
  ${CMAKE_SOURCE_DIR}/libs/platform/src/hotkeys_windows.cpp ${CMAKE_SOURCE_DIR}/libs/platform/src/key_injector_windows.cpp
  ${CMAKE_SOURCE_DIR}/libs/platform/src/desktop_windows.cpp ${CMAKE_SOURCE_DIR}/libs/platform/src/gamepads_windows.cpp
  ${CMAKE_SOURCE_DIR}/libs/platform/src/timers.cpp)
target_link_libraries(vnk_platform PUBLIC user32)
vnk_windows_tests(vnk_platform_desktop_tests platform SOURCES thread_messages_windows hotkeys_windows desktop_windows gamepads_windows
  DEPS vnk_platform)
if(TARGET vnk_platform_desktop_tests)
  target_include_directories(vnk_platform_desktop_tests PRIVATE ${CMAKE_SOURCE_DIR}/libs/platform/src)
  # Hot keys, key presses and the foreground are the display's: one test at a time uses them.
  set_tests_properties(windows.vnk_platform_desktop_tests PROPERTIES RESOURCE_LOCK wine_desktop)
endif()

# The updater (HTTP through WinHTTP, signatures through libsodium), the live game reader and the
# game image assets: every source of each, those of the other system compiling to nothing.
vnk_windows_import(PkgConfig::SODIUM HEADER sodium.h LIBS sodium SYSTEM_LIBS advapi32)
target_compile_definitions(PkgConfig::SODIUM INTERFACE SODIUM_STATIC)
foreach(lib update live assets)
  file(GLOB vnk_${lib}_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/libs/${lib}/src/*.cpp)
  add_library(vnk_${lib} STATIC ${vnk_${lib}_srcs})
  target_include_directories(vnk_${lib} PUBLIC ${CMAKE_SOURCE_DIR}/libs/${lib}/include
    PRIVATE ${CMAKE_SOURCE_DIR}/libs/${lib}/src)
endforeach()
target_link_libraries(vnk_update PUBLIC vnk_core PRIVATE PkgConfig::SODIUM winhttp)
target_link_libraries(vnk_live PUBLIC vnk_core vnk_platform vnk_save)
target_link_libraries(vnk_assets PUBLIC vnk_core vnk_platform PRIVATE PkgConfig::ZSTD PNG::PNG ZLIB::ZLIB)
if(VNK_BUILD_TESTS)
  # Their tests: the fixture writers of game data, memory images and textures, and the
  # stand-ins for the game's Oodle library, built as Windows libraries.
  set(game_support frostbite_writer dds_writer png_pixels game_data_tree game_data_spec game_layout game_layout_writer
    fake_game_image)
  list(TRANSFORM game_support PREPEND ${CMAKE_SOURCE_DIR}/tests/support/)
  list(TRANSFORM game_support APPEND .cpp)
  add_library(vnk_game_support STATIC ${game_support})
  target_include_directories(vnk_game_support PUBLIC ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/libs/platform/fake)
  target_link_libraries(vnk_game_support PUBLIC vnk_save vnk_platform PkgConfig::ZSTD PNG::PNG ZLIB::ZLIB)
  target_compile_definitions(vnk_game_support PRIVATE VNK_TEST_OODLE_DIR="${CMAKE_BINARY_DIR}/oodle")
  foreach(oodle vnk_test_oodle:oo2core_9_win64:OodleLZ_Decompress vnk_test_oodle_missing:oodle_missing_export:OodleLZ_Other)
    string(REPLACE ":" ";" oodle ${oodle})
    list(GET oodle 0 target)
    list(GET oodle 1 file)
    list(GET oodle 2 export)
    add_library(${target} SHARED ${CMAKE_SOURCE_DIR}/tests/support/test_oodle.c)
    target_compile_definitions(${target} PRIVATE VNK_OODLE_EXPORT_NAME=${export})
    target_link_options(${target} PRIVATE -static-libgcc)
    set_target_properties(${target} PROPERTIES PREFIX "" OUTPUT_NAME ${file} SUFFIX ".dll"
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/oodle)
    add_dependencies(vnk_game_support ${target})
  endforeach()

  # The library loader under the program's restricted library search, on the Oodle stand-in.
  if(TARGET vnk_platform_tests)
    target_sources(vnk_platform_tests PRIVATE ${CMAKE_SOURCE_DIR}/libs/platform/tests/dynamic_library_test.cpp)
    target_link_libraries(vnk_platform_tests PRIVATE vnk_game_support)
  endif()
  vnk_windows_tests(vnk_update_tests update SOURCES semver feed http_windows installer_file minisign_windows DEPS vnk_update ws2_32)
  target_include_directories(vnk_update_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  # Signatures by the real minisign, made on this machine.
  set(signatures ${CMAKE_BINARY_DIR}/signatures)
  set(signer ${CMAKE_SOURCE_DIR}/libs/update/tests/windows/signatures.sh)
  add_custom_command(OUTPUT ${signatures}/key.pub.b64 COMMAND bash ${signer} ${signatures} DEPENDS ${signer}
    COMMENT "Signing the signature tests' installer" VERBATIM)
  add_custom_target(vnk_update_signatures DEPENDS ${signatures}/key.pub.b64)
  add_dependencies(vnk_update_tests vnk_update_signatures)
  target_compile_definitions(vnk_update_tests PRIVATE VNK_SIGNATURES_DIR="${signatures}")
  vnk_windows_tests(vnk_live_tests live SOURCES career records registry scan DEPS vnk_live vnk_game_support)
  target_include_directories(vnk_live_tests PRIVATE ${CMAKE_SOURCE_DIR}/libs/live/src)
  vnk_windows_tests(vnk_assets_tests assets SOURCES blocks cache collector dbobject dds error fuzz_safety index read
    scan toc DEPS vnk_assets vnk_game_support)
  target_include_directories(vnk_assets_tests PRIVATE ${CMAKE_SOURCE_DIR}/libs/assets/src)
endif()

# Pack import and game launch: every source of both libraries, and the machine bundle and
# program starts they use.
target_sources(vnk_platform PRIVATE ${CMAKE_SOURCE_DIR}/libs/platform/src/machine.cpp
  ${CMAKE_SOURCE_DIR}/libs/platform/src/program_starter.cpp ${CMAKE_SOURCE_DIR}/libs/platform/src/program_starter_windows.cpp
  ${CMAKE_SOURCE_DIR}/libs/platform/src/process_start.cpp ${CMAKE_SOURCE_DIR}/libs/platform/src/process_start_windows.cpp
  ${CMAKE_SOURCE_DIR}/libs/platform/src/reparse_points_windows.cpp)
target_link_libraries(vnk_platform PUBLIC shell32)
# The COM string helper the UnRAR library calls, linked after it.
set(com_strings ${CMAKE_SOURCE_DIR}/libs/import/src/com_strings_windows.cpp)
add_library(vnk_unrar_com STATIC ${com_strings})
target_link_libraries(vnk_unrar INTERFACE vnk_unrar_com oleaut32)
file(GLOB import_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/libs/import/src/*.cpp)
list(REMOVE_ITEM import_srcs ${com_strings})
add_library(vnk_import STATIC ${import_srcs})
target_include_directories(vnk_import PUBLIC ${CMAKE_SOURCE_DIR}/libs/import/include PRIVATE ${CMAKE_SOURCE_DIR}/libs/import/src)
target_link_libraries(vnk_import PUBLIC vnk_core vnk_platform PRIVATE vnk_unrar)
file(GLOB launch_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/libs/launch/src/*.cpp)
add_library(vnk_launch STATIC ${launch_srcs})
target_include_directories(vnk_launch PUBLIC ${CMAKE_SOURCE_DIR}/libs/launch/include)
target_link_libraries(vnk_launch PUBLIC vnk_core vnk_platform PRIVATE PkgConfig::LIBZIP)
if(VNK_BUILD_TESTS)
  # The fixture writers the import and launch tests use. RAR archives come from the real `rar`
  # through a service on the Linux side, started before those tests and stopped after them.
  set(pack_support_srcs game_tree le_tree mods_fixtures pe_writer rar_fixtures rar_host_windows)
  list(TRANSFORM pack_support_srcs PREPEND ${CMAKE_SOURCE_DIR}/tests/support/)
  list(TRANSFORM pack_support_srcs APPEND .cpp)
  add_library(vnk_pack_support STATIC ${pack_support_srcs})
  target_include_directories(vnk_pack_support PUBLIC ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/libs/platform/fake)
  target_link_libraries(vnk_pack_support PUBLIC vnk_platform GTest::gtest)
  set(rar_host ${CMAKE_SOURCE_DIR}/tests/support/rar_host)
  add_test(NAME windows.rar_host_start COMMAND ${rar_host} start ${CMAKE_BINARY_DIR}/rar-host ${CMAKE_BINARY_DIR}/rar-host.pid)
  add_test(NAME windows.rar_host_stop COMMAND ${rar_host} stop ${CMAKE_BINARY_DIR}/rar-host.pid)
  set_tests_properties(windows.rar_host_start PROPERTIES FIXTURES_SETUP rar_host)
  set_tests_properties(windows.rar_host_stop PROPERTIES FIXTURES_CLEANUP rar_host)

  file(GLOB import_tests RELATIVE ${CMAKE_SOURCE_DIR}/libs/import/tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/libs/import/tests/*_test.cpp)
  list(TRANSFORM import_tests REPLACE "_test\\.cpp$" "")
  vnk_windows_tests(vnk_import_tests import SOURCES ${import_tests} DEPS vnk_import vnk_pack_support)
  target_include_directories(vnk_import_tests PRIVATE ${CMAKE_SOURCE_DIR}/libs/import/src)
  file(GLOB launch_tests RELATIVE ${CMAKE_SOURCE_DIR}/libs/launch/tests CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/libs/launch/tests/*_test.cpp)
  list(TRANSFORM launch_tests REPLACE "_test\\.cpp$" "")
  vnk_windows_tests(vnk_launch_tests launch SOURCES ${launch_tests} DEPS vnk_launch vnk_pack_support PkgConfig::LIBZIP)
  target_include_directories(vnk_launch_tests PRIVATE ${CMAKE_SOURCE_DIR}/libs/launch/src)
  foreach(t windows.vnk_import_tests windows.vnk_launch_tests)
    set_property(TEST ${t} APPEND PROPERTY ENVIRONMENT "VNK_RAR_HOST_DIR=Z:${CMAKE_BINARY_DIR}/rar-host")
    set_tests_properties(${t} PROPERTIES FIXTURES_REQUIRED rar_host)
  endforeach()
endif()

# ---- The loopback host and the Windows host of the shell ----
# cpp-httplib whole, from the dependency cache.
find_path(VNK_HTTPLIB_INCLUDE cpp-httplib/httplib.h REQUIRED)
add_library(vnk_httplib INTERFACE)
target_include_directories(vnk_httplib SYSTEM INTERFACE ${VNK_HTTPLIB_INCLUDE}/cpp-httplib)
target_link_libraries(vnk_httplib INTERFACE ws2_32)
# The interface's files, compressed and hashed by a tool built for this machine.
set(vnk_embed_ui_host ${CMAKE_BINARY_DIR}/host/vnk_embed_ui)
add_custom_command(OUTPUT ${vnk_embed_ui_host}
  COMMAND c++ -std=c++23 -O1 -o ${vnk_embed_ui_host} ${CMAKE_SOURCE_DIR}/libs/shell/embed/embed_ui.cpp
    -lbrotlienc -lxxhash -lcrypto
  DEPENDS ${CMAKE_SOURCE_DIR}/libs/shell/embed/embed_ui.cpp ${CMAKE_SOURCE_DIR}/libs/shell/embed/ui_sources.hpp
    ${CMAKE_SOURCE_DIR}/libs/shell/src/ui_hash.hpp
  COMMENT "Building vnk_embed_ui for this machine" VERBATIM)
file(GLOB_RECURSE vnk_ui_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/ui/*)
set(vnk_ui_cpp ${CMAKE_BINARY_DIR}/libs/shell/ui_assets_table.cpp)
add_custom_command(OUTPUT ${vnk_ui_cpp}
  COMMAND ${vnk_embed_ui_host} ${CMAKE_SOURCE_DIR}/ui ${vnk_ui_cpp} VNK_SITE_HOST=${VNK_SITE_HOST} "VNK_COMMUNITY_URL=${VNK_COMMUNITY_URL}"
  DEPENDS ${vnk_embed_ui_host} ${vnk_ui_files} COMMENT "Embedding the interface")
set(vnk_icon_cpp ${CMAKE_BINARY_DIR}/libs/shell/app_icon.cpp)
add_custom_command(OUTPUT ${vnk_icon_cpp}
  COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/icons/icon.png -DOUT=${vnk_icon_cpp} -P ${CMAKE_SOURCE_DIR}/libs/shell/embed/embed_icon.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/icons/icon.png ${CMAKE_SOURCE_DIR}/libs/shell/embed/embed_icon.cmake
  COMMENT "Embedding the program icon")
set(vnk_shell_windows_srcs answer_sender connection connection_gate connection_stream drop_paths event_streams host_common
  http_host loopback_server request_guard shell_defaults shell_script ui_assets sockets_windows socket_address
  random_bytes_windows restart_process_windows browser_registry_windows tray_windows dialogs_windows windows_host
  browser_instance browser_windows)
list(TRANSFORM vnk_shell_windows_srcs PREPEND ${CMAKE_SOURCE_DIR}/libs/shell/src/)
list(TRANSFORM vnk_shell_windows_srcs APPEND .cpp)
target_sources(vnk_shell PRIVATE ${vnk_shell_windows_srcs} ${vnk_ui_cpp} ${vnk_icon_cpp})
target_link_libraries(vnk_shell PUBLIC vnk_platform PRIVATE vnk_httplib PkgConfig::BROTLI bcrypt ole32 uuid)
if(VNK_BUILD_TESTS)
  target_sources(vnk_shell_tests PRIVATE ${CMAKE_SOURCE_DIR}/libs/shell/tests/http_host_test.cpp
    ${CMAKE_SOURCE_DIR}/libs/shell/tests/browser_registry_windows_test.cpp
    ${CMAKE_SOURCE_DIR}/libs/shell/tests/browser_instance_test.cpp ${CMAKE_SOURCE_DIR}/libs/shell/tests/tray_windows_test.cpp)
  target_include_directories(vnk_shell_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/libs/platform/fake)
  target_link_libraries(vnk_shell_tests PRIVATE vnk_httplib vnk_pack_support)
endif()

# ---- The program, vantora.exe ----
# Every source of the program, linked with every library once all of them build for Windows;
# built by scripts/build-windows.
set(vnk_app_libs vnk_platform vnk_shell vnk_save vnk_launch vnk_import vnk_live vnk_assets vnk_update)
set(vnk_app_missing "")
foreach(t ${vnk_app_libs})
  if(NOT TARGET ${t})
    list(APPEND vnk_app_missing ${t})
  endif()
endforeach()
if(vnk_app_missing)
  message(STATUS "vantora.exe waits for: ${vnk_app_missing}")
else()
  file(GLOB_RECURSE vnk_app_srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/app/src/*.cpp)
  list(REMOVE_ITEM vnk_app_srcs ${CMAKE_SOURCE_DIR}/app/src/main.cpp)
  add_library(vnk_app STATIC EXCLUDE_FROM_ALL ${vnk_app_srcs})
  target_include_directories(vnk_app PUBLIC ${CMAKE_SOURCE_DIR}/app/src)
  target_link_libraries(vnk_app PUBLIC vnk_core ${vnk_app_libs})
  include(${CMAKE_SOURCE_DIR}/app/build_settings.cmake)
  vnk_app_definitions(vnk_app)
  # A windowed program (no console window of its own), entered with the wide command line.
  # Its resources: icon, manifest and version, compiled by windres.
  enable_language(RC)
  set(VNK_RC_ICON ${CMAKE_SOURCE_DIR}/icons/icon.ico)
  set(VNK_RC_MANIFEST ${CMAKE_SOURCE_DIR}/app/windows/vantora.manifest)
  set(VNK_RC_PRODUCT Vantora)
  set(vnk_rc ${CMAKE_BINARY_DIR}/app/vantora.rc)
  configure_file(${CMAKE_SOURCE_DIR}/app/windows/vantora.rc.in ${vnk_rc} @ONLY)
  set_source_files_properties(${vnk_rc} PROPERTIES OBJECT_DEPENDS "${VNK_RC_ICON};${VNK_RC_MANIFEST}")
  add_executable(vantora WIN32 EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/app/src/main.cpp ${vnk_rc})
  target_link_libraries(vantora PRIVATE vnk_app)
  target_link_options(vantora PRIVATE -municode)
  set_target_properties(vantora PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/app)
  if(VNK_BUILD_TESTS)
    # Built with the tests, so the suite runs the program end to end under Wine: the machine
    # written by a fixture program, the program driven over its loopback address from this side.
    set_target_properties(vantora PROPERTIES EXCLUDE_FROM_ALL OFF)
    add_executable(vnk_end_to_end_fixture ${CMAKE_SOURCE_DIR}/app/tests/windows/end_to_end_fixture.cpp)
    target_link_libraries(vnk_end_to_end_fixture PRIVATE vnk_pack_support vnk_save_support)
    target_link_options(vnk_end_to_end_fixture PRIVATE -municode)
    add_test(NAME windows.vantora_end_to_end COMMAND bash ${CMAKE_SOURCE_DIR}/app/tests/windows/end_to_end.sh
      $<TARGET_FILE:vantora> $<TARGET_FILE:vnk_end_to_end_fixture> ${CMAKE_BINARY_DIR}/end_to_end ${VNK_APP_IDENTIFIER})
    # Its prefix of its own is made on the first run.
    set_tests_properties(windows.vantora_end_to_end PROPERTIES TIMEOUT 420 ENVIRONMENT "WINEPREFIX=${VNK_WINEPREFIX}")
    # The built program's resources, read back from its file.
    add_executable(vnk_program_resources_tests ${CMAKE_SOURCE_DIR}/app/tests/windows/program_resources_test.cpp)
    target_link_libraries(vnk_program_resources_tests PRIVATE vnk_core GTest::gtest_main)
    target_compile_definitions(vnk_program_resources_tests PRIVATE VNK_VANTORA_EXE="$<TARGET_FILE:vantora>"
      VNK_ICON_ICO="${VNK_RC_ICON}" VNK_VERSION="${PROJECT_VERSION}")
    add_dependencies(vnk_program_resources_tests vantora)
    add_test(NAME windows.vnk_program_resources_tests COMMAND vnk_program_resources_tests --gtest_brief=1)
    set_tests_properties(windows.vnk_program_resources_tests PROPERTIES ENVIRONMENT "WINEPREFIX=${VNK_WINEPREFIX}")
  endif()
endif()

# ---- The program's own windows: vantora.exe with a stand-in browser as its Edge ----
# Edge does not run under Wine: the stand-in opens a titled window per `--app` address and logs
# what it is asked; the test names it in the App Paths entry and drives the program's windows.
if(VNK_BUILD_TESTS AND TARGET vantora)
  add_executable(vnk_stand_in_browser WIN32 ${CMAKE_SOURCE_DIR}/libs/shell/tests/windows/stand_in_browser.cpp)
  target_link_options(vnk_stand_in_browser PRIVATE -municode)
  target_link_libraries(vnk_stand_in_browser PRIVATE vnk_core)
  # A pack archive of some thousands of entries, so that its import lasts long enough to close
  # the window during it.
  set(slow_pack ${CMAKE_BINARY_DIR}/owned_windows/slow_pack.rar)
  set(slow_pack_script ${CMAKE_SOURCE_DIR}/app/tests/windows/slow_pack.sh)
  add_custom_command(OUTPUT ${slow_pack} COMMAND bash ${slow_pack_script} ${slow_pack} 3000 DEPENDS ${slow_pack_script}
    COMMENT "Writing the slow pack archive" VERBATIM)
  add_custom_target(vnk_slow_pack DEPENDS ${slow_pack})
  add_executable(vnk_owned_windows_tests ${CMAKE_SOURCE_DIR}/app/tests/windows/owned_windows_test.cpp)
  target_link_libraries(vnk_owned_windows_tests PRIVATE vnk_pack_support vnk_httplib GTest::gtest_main)
  target_compile_definitions(vnk_owned_windows_tests PRIVATE VNK_VANTORA_EXE="$<TARGET_FILE:vantora>"
    VNK_STAND_IN_EXE="$<TARGET_FILE:vnk_stand_in_browser>" VNK_SLOW_PACK="${slow_pack}"
    VNK_TEST_APP_IDENTIFIER="${VNK_APP_IDENTIFIER}")
  add_dependencies(vnk_owned_windows_tests vantora vnk_stand_in_browser vnk_slow_pack)
  add_test(NAME windows.vnk_owned_windows_tests COMMAND vnk_owned_windows_tests --gtest_brief=1)
  set_tests_properties(windows.vnk_owned_windows_tests PROPERTIES TIMEOUT 300 RESOURCE_LOCK wine_desktop
    ENVIRONMENT "WINEPREFIX=${VNK_WINEPREFIX}")
endif()
