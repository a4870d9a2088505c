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
  ${QUILLMOR_WEB_DIR}/public/*)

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

if(QUILLMOR_BUILD_TESTS)
  add_test(NAME web.unit
    COMMAND ${QUILLMOR_NPM} run --silent test
    WORKING_DIRECTORY ${QUILLMOR_WEB_DIR})
  set_tests_properties(web.unit PROPERTIES TIMEOUT 300 ENVIRONMENT "NO_COLOR=1;CI=1")
endif()
