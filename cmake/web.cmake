# What the browser build (emscripten, scripts/web) needs beyond the native one. Does nothing
# in a native build. Included from CMakeLists.txt, or passed as -DCMAKE_PROJECT_INCLUDE.
if(NOT EMSCRIPTEN OR SNACK_WEB_CMAKE_DONE)
  return()
endif()
set(SNACK_WEB_CMAKE_DONE ON)

set(SNACK_WEB_DIR ${CMAKE_CURRENT_LIST_DIR}/../web)
cmake_path(NORMAL_PATH SNACK_WEB_DIR)

# nlohmann-json is header-only: the system's own headers, seen through a folder of their own
# (the whole of /usr/include would put the machine's C library in front of emscripten's).
find_path(SNACK_NLOHMANN_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if(NOT SNACK_NLOHMANN_INCLUDE)
  message(FATAL_ERROR "nlohmann/json.hpp not found in /usr/include: install nlohmann-json3-dev")
endif()
set(_snack_web_gen ${CMAKE_BINARY_DIR}/web-cmake)
file(MAKE_DIRECTORY ${_snack_web_gen}/include ${_snack_web_gen}/nlohmann_json ${_snack_web_gen}/GTest)
file(CREATE_LINK ${SNACK_NLOHMANN_INCLUDE}/nlohmann ${_snack_web_gen}/include/nlohmann SYMBOLIC)
file(WRITE ${_snack_web_gen}/nlohmann_json/nlohmann_jsonConfig.cmake
  "if(NOT TARGET nlohmann_json::nlohmann_json)\n"
  "  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)\n"
  "  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES\n"
  "    INTERFACE_INCLUDE_DIRECTORIES \"${_snack_web_gen}/include\")\n"
  "endif()\n")
set(nlohmann_json_DIR ${_snack_web_gen}/nlohmann_json CACHE PATH "" FORCE)

# The browser build makes only the game. Until CMakeLists.txt leaves the test program out of
# it, these names let the configure through (the target snack_tests is then never built).
file(WRITE ${_snack_web_gen}/GTest/GTestConfig.cmake
  "foreach(t gtest gtest_main gmock gmock_main)\n"
  "  if(NOT TARGET GTest::\${t})\n"
  "    add_library(GTest::\${t} INTERFACE IMPORTED)\n"
  "  endif()\n"
  "endforeach()\n")
set(GTest_DIR ${_snack_web_gen}/GTest CACHE PATH "" FORCE)
file(WRITE ${_snack_web_gen}/library-funcs.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")

# <coroutine> and the rest of C++20 that emscripten 3.1.6's libc++ lacks (see web/include).
include_directories(SYSTEM ${SNACK_WEB_DIR}/include)
add_compile_options("SHELL:$<$<COMPILE_LANGUAGE:CXX>:-include ${SNACK_WEB_DIR}/include/snack_libcxx_compat.hpp>")
# The game reports errors by exceptions and catches them: emscripten leaves catching off unless asked.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)
set(CMAKE_EXECUTABLE_SUFFIX ".js")  # our own page, web/index.html, loads it

# The game's executable: assets and fonts in its data file. Set once the
# target exists (at the end of the top folder).
function(snack_web_game)
  if(NOT TARGET snackcart)
    return()
  endif()
  # Built static, the satellites name their targets NAME-static; the game links the plain names.
  foreach(lib SDL2_image SDL2_mixer SDL2_ttf)
    if(TARGET ${lib}::${lib}-static AND NOT TARGET ${lib}::${lib})
      add_library(${lib}::${lib} INTERFACE IMPORTED)
      target_link_libraries(${lib}::${lib} INTERFACE ${lib}::${lib}-static)
    endif()
  endforeach()
  # After the project's -Wpedantic, which would turn them on again: clang 14 warns of its own
  # coroutine support through std::experimental, which is the bridge; EM_ASM's JavaScript names
  # its arguments $0, $1; and a coroutine that starts a fresh run of itself is no recursion.
  get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${targets})
    get_target_property(type ${t} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT type STREQUAL "UTILITY")
      target_compile_options(${t} PRIVATE -Wno-deprecated-experimental-coroutine
        -Wno-dollar-in-identifier-extension -Wno-infinite-recursion)
    endif()
  endforeach()
  # The fonts the game draws with, at the paths the desktop finds them: Latin, then the scripts
  # of the grown-ups' languages DejaVu lacks.
  set(fonts)
  foreach(name dejavu/DejaVuSans-Bold noto/NotoSansDevanagari-Bold noto/NotoSansBengali-Bold)
    set(font /usr/share/fonts/truetype/${name}.ttf)
    if(NOT EXISTS ${font})
      message(FATAL_ERROR "${font} not found: install fonts-dejavu-core and fonts-noto-core")
    endif()
    list(APPEND fonts "SHELL:--preload-file ${font}@${font}")
  endforeach()
  set(assets ${CMAKE_SOURCE_DIR}/assets)
  target_link_options(snackcart PRIVATE
    "SHELL:--preload-file ${assets}/scenes@/assets/scenes"
    "SHELL:--preload-file ${assets}/sprites@/assets/sprites"
    "SHELL:--preload-file ${assets}/sounds@/assets/sounds"
    "SHELL:--preload-file ${assets}/texts@/assets/texts"
    ${fonts}
    # SDL's audio in a page calls these JavaScript helpers of emscripten's, which its own
    # SDL port would bring in: autoResumeAudioContext starts the sound at the first touch.
    # (from a file: a '$' would not survive the make files' quoting)
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/web-cmake/library-funcs.json
    -sALLOW_MEMORY_GROWTH=1
    -sINITIAL_MEMORY=67108864
    -sENVIRONMENT=web
    $<$<CONFIG:Release>:-O3>)
  # The data file is rebuilt when the art, the scenes or the words change.
  file(GLOB_RECURSE data CONFIGURE_DEPENDS ${assets}/scenes/* ${assets}/sprites/* ${assets}/sounds/*
    ${assets}/texts/*)
  set_property(TARGET snackcart APPEND PROPERTY LINK_DEPENDS
    ${data})
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL snack_web_game)
