# The web front end: npm/Vite builds web/ into web/dist, which the asset generator then packs
# into the executable. Its tests (Vitest, and the browser tests against the real program) run
# under CTest so the one test command covers them.

find_program(QUILLMOR_NPM npm REQUIRED)
find_program(QUILLMOR_NODE node REQUIRED)

set(QUILLMOR_WEB_DIR ${CMAKE_SOURCE_DIR}/web)
set(QUILLMOR_WEB_DIST ${QUILLMOR_WEB_DIR}/dist)
set(QUILLMOR_WEB_STAMP ${CMAKE_BINARY_DIR}/web-dist.stamp)

file(GLOB_RECURSE QUILLMOR_WEB_SOURCES CONFIGURE_DEPENDS
  ${QUILLMOR_WEB_DIR}/src/*
  ${QUILLMOR_WEB_DIR}/public/*
  ${QUILLMOR_WEB_DIR}/vite/*)

if(NOT EXISTS ${QUILLMOR_WEB_DIR}/node_modules)
  message(WARNING "web/node_modules is missing: run scripts/setup.sh (npm ci) before building")
endif()

add_custom_command(
  OUTPUT ${QUILLMOR_WEB_STAMP}
  COMMAND ${QUILLMOR_NPM} run --silent build -- --logLevel warn
  COMMAND ${CMAKE_COMMAND} -E touch ${QUILLMOR_WEB_STAMP}
  WORKING_DIRECTORY ${QUILLMOR_WEB_DIR}
  DEPENDS ${QUILLMOR_WEB_SOURCES}
    ${QUILLMOR_WEB_DIR}/index.html
    ${QUILLMOR_WEB_DIR}/vite.config.js
    ${QUILLMOR_WEB_DIR}/package.json
    ${QUILLMOR_WEB_DIR}/package-lock.json
  COMMENT "Building the web front end into web/dist"
  VERBATIM)
add_custom_target(quillmor_web ALL DEPENDS ${QUILLMOR_WEB_STAMP})

# One CTest test per Node test file in a folder, so screens run side by side and a slow file has
# its own time-out. A file that walks many screens may ask for more time with a line
# "// ctest-timeout: SECONDS"; one that needs a fixed port declares it with "// ctest-resource-lock: NAME".
# Its time-out is also its cost: CTest starts the costliest tests first (until a run has recorded
# real times), so the long screen walks run beside the many short tests instead of after them, where
# the last of them would run with a core left idle.
function(quillmor_add_node_tests prefix folder)
  file(GLOB test_files CONFIGURE_DEPENDS ${folder}/*.test.js)
  foreach(test_file IN LISTS test_files)
    get_filename_component(test_name ${test_file} NAME_WE)
    set(name ${prefix}.${test_name})
    add_test(NAME ${name}
      COMMAND ${CMAKE_SOURCE_DIR}/tests/support/with_secret_service.sh ${QUILLMOR_NODE} --test ${test_file}
      WORKING_DIRECTORY ${QUILLMOR_WEB_DIR})
    set_tests_properties(${name} PROPERTIES TIMEOUT 300 COST 300
      ENVIRONMENT "NO_COLOR=1;QUILLMOR_BINARY=$<TARGET_FILE:quillmor>")
    file(STRINGS ${test_file} timeout_lines REGEX "^// ctest-timeout: [0-9]+$")
    foreach(timeout_line IN LISTS timeout_lines)
      string(REGEX REPLACE "^// ctest-timeout: *" "" timeout_seconds "${timeout_line}")
      set_tests_properties(${name} PROPERTIES TIMEOUT ${timeout_seconds} COST ${timeout_seconds})
    endforeach()
    file(STRINGS ${test_file} lock_lines REGEX "^// ctest-resource-lock: ")
    foreach(lock_line IN LISTS lock_lines)
      string(REGEX REPLACE "^// ctest-resource-lock: *" "" lock_name "${lock_line}")
      set_property(TEST ${name} APPEND PROPERTY RESOURCE_LOCK ${lock_name})
    endforeach()
  endforeach()
endfunction()

if(QUILLMOR_BUILD_TESTS)
  # Vitest runs its own workers, one fewer than the machine has cores unless told: on two cores
  # that was one worker while CTest, told it took four, ran nothing beside it and left a core idle.
  # A fixed two workers are what CTest counts, so the other cores run other tests meanwhile.
  add_test(NAME web.unit
    COMMAND ${QUILLMOR_NPM} run --silent test -- --maxWorkers=2
    WORKING_DIRECTORY ${QUILLMOR_WEB_DIR})
  # It starts first, while every slot is free: a test that needs two slots waits for two to be free
  # at once, and behind tests that each take one it started last, its run a tail of its own.
  set_tests_properties(web.unit PROPERTIES TIMEOUT 900 PROCESSORS 2 COST 1000 ENVIRONMENT "NO_COLOR=1;CI=1")

  # The page in Debian's Chromium against the real program's loopback host, beside a Secret
  # Service of its own so the cloud token's round trip through the credential store is real.
  quillmor_add_node_tests(web.browser ${QUILLMOR_WEB_DIR}/tests/browser)
  # The page in the program's own window (WebKitGTK) under an Xvfb of its own, driven by
  # WebKitWebDriver.
  quillmor_add_node_tests(web.window ${QUILLMOR_WEB_DIR}/tests/window)

  # The window itself under Xvfb.
  add_test(NAME gtk.window_smoke
    COMMAND ${CMAKE_SOURCE_DIR}/tests/gtk/window_smoke.sh $<TARGET_FILE:quillmor>)
  set_tests_properties(gtk.window_smoke PROPERTIES TIMEOUT 120)
  add_test(NAME gtk.zoom_keys
    COMMAND ${CMAKE_SOURCE_DIR}/tests/gtk/zoom_keys.sh $<TARGET_FILE:quillmor>)
  set_tests_properties(gtk.zoom_keys PROPERTIES TIMEOUT 120)
  add_test(NAME gtk.export_import
    COMMAND ${CMAKE_SOURCE_DIR}/tests/gtk/export_import.sh $<TARGET_FILE:quillmor>)
  set_tests_properties(gtk.export_import PROPERTIES TIMEOUT 240)
  add_test(NAME gtk.menu_language
    COMMAND ${CMAKE_SOURCE_DIR}/tests/gtk/menu_language.sh $<TARGET_FILE:quillmor>)
  set_tests_properties(gtk.menu_language PROPERTIES TIMEOUT 180)
  add_test(NAME gtk.display_unreachable
    COMMAND ${CMAKE_SOURCE_DIR}/tests/gtk/display_unreachable.sh $<TARGET_FILE:quillmor>)
  set_tests_properties(gtk.display_unreachable PROPERTIES TIMEOUT 60)
  add_test(NAME gtk.glib_log_records
    COMMAND ${CMAKE_SOURCE_DIR}/tests/gtk/glib_log_records.sh $<TARGET_FILE:quillmor>)
  set_tests_properties(gtk.glib_log_records PROPERTIES TIMEOUT 120)
  add_test(NAME gtk.damaged_database_dialog
    COMMAND ${CMAKE_SOURCE_DIR}/tests/gtk/damaged_database_dialog.sh $<TARGET_FILE:quillmor>)
  set_tests_properties(gtk.damaged_database_dialog PROPERTIES TIMEOUT 120)
  add_test(NAME gtk.folder_in_use_dialog
    COMMAND ${CMAKE_SOURCE_DIR}/tests/gtk/folder_in_use_dialog.sh $<TARGET_FILE:quillmor>)
  set_tests_properties(gtk.folder_in_use_dialog PROPERTIES TIMEOUT 180)
endif()

# The asset table: a host tool compresses web/dist with Brotli into a blob and a C++ table that
# the core library links.
pkg_check_modules(BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)
add_executable(quillmor_asset_gen ${CMAKE_SOURCE_DIR}/tools/asset_gen.cpp)
target_link_libraries(quillmor_asset_gen PRIVATE PkgConfig::BROTLI)

set(QUILLMOR_ASSETS_CPP ${CMAKE_BINARY_DIR}/generated/embedded_assets.cpp)
set(QUILLMOR_ASSETS_BIN ${CMAKE_BINARY_DIR}/generated/embedded_assets.bin)
add_custom_command(
  OUTPUT ${QUILLMOR_ASSETS_CPP} ${QUILLMOR_ASSETS_BIN}
  COMMAND quillmor_asset_gen ${QUILLMOR_WEB_DIST} ${QUILLMOR_ASSETS_CPP} ${QUILLMOR_ASSETS_BIN}
  DEPENDS quillmor_asset_gen ${QUILLMOR_WEB_STAMP}
  COMMENT "Packing web/dist into the asset table"
  VERBATIM)
add_library(quillmor_assets STATIC ${QUILLMOR_ASSETS_CPP})
set_source_files_properties(${QUILLMOR_ASSETS_CPP} PROPERTIES OBJECT_DEPENDS ${QUILLMOR_ASSETS_BIN})
target_include_directories(quillmor_assets PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(quillmor_core PUBLIC quillmor_assets PkgConfig::BROTLI)

# The bridge script the hosts place in every page: its JavaScript sources become string constants.
set(QUILLMOR_BRIDGE_HEADER "// Generated from src/shell/bridge/*.js. Do not edit.\n#pragma once\n#include <string_view>\nnamespace quillmor::shell::bridge_sources {\n")
foreach(part ipc_bridge loopback_transport gtk_transport)
  set(source ${CMAKE_SOURCE_DIR}/src/shell/bridge/${part}.js)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${source} text)
  string(APPEND QUILLMOR_BRIDGE_HEADER "inline constexpr std::string_view k_${part} = R\"QUILLMOR_JS(${text})QUILLMOR_JS\";\n")
endforeach()
string(APPEND QUILLMOR_BRIDGE_HEADER "}  // namespace quillmor::shell::bridge_sources\n")
set(QUILLMOR_BRIDGE_HEADER_FILE ${CMAKE_BINARY_DIR}/generated/quillmor/bridge_sources.hpp)
set(previous "")
if(EXISTS ${QUILLMOR_BRIDGE_HEADER_FILE})
  file(READ ${QUILLMOR_BRIDGE_HEADER_FILE} previous)
endif()
if(NOT previous STREQUAL QUILLMOR_BRIDGE_HEADER)
  file(WRITE ${QUILLMOR_BRIDGE_HEADER_FILE} "${QUILLMOR_BRIDGE_HEADER}")
endif()
