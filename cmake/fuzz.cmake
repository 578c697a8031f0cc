# Fuzzed file readers (fuzz/). The target functions are built into snack_tests in every
# build, so each input kept in fuzz/regressions and every seed runs in the normal tests.
# With -DSNACK_FUZZ=ON and Clang, the whole build is instrumented for libFuzzer with address
# and undefined-behaviour sanitizers, and the fuzz_* programs are added (scripts/fuzz runs them).
option(SNACK_FUZZ "Build the libFuzzer programs of fuzz/ (Clang only)" OFF)

target_sources(snack_tests PRIVATE ${CMAKE_SOURCE_DIR}/fuzz/targets.cpp)
target_include_directories(snack_tests PRIVATE ${CMAKE_SOURCE_DIR})

if(SNACK_FUZZ AND NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  message(WARNING "SNACK_FUZZ needs Clang (libFuzzer); ${CMAKE_CXX_COMPILER_ID} has none, so no fuzz "
    "programs are built. Configure with -DCMAKE_CXX_COMPILER=clang++ (scripts/fuzz does).")
elseif(SNACK_FUZZ)
  if(SNACK_SANITIZE)
    message(WARNING "SNACK_FUZZ brings its own sanitizers; SNACK_SANITIZE's GCC flags are not meant for it")
  endif()
  # Recovering from a UB report would let the fuzzer run on past it: every report stops the run.
  set(SNACK_FUZZ_SANITIZERS -fsanitize=address,undefined,float-cast-overflow -fno-sanitize-recover=all)
  set(SNACK_FUZZ_COMPILE -fsanitize=fuzzer-no-link ${SNACK_FUZZ_SANITIZERS} -fno-omit-frame-pointer -g)

  # Targets made before this file was included: instrument each one that compiles code.
  get_property(snack_fuzz_existing DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(t ${snack_fuzz_existing})
    get_target_property(type ${t} TYPE)
    if(type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      target_compile_options(${t} PRIVATE ${SNACK_FUZZ_COMPILE})
    endif()
    if(type STREQUAL "EXECUTABLE")
      target_link_options(${t} PRIVATE ${SNACK_FUZZ_SANITIZERS})
    endif()
  endforeach()

  foreach(name scene stored_ints script web_address art texts)
    add_executable(fuzz_${name} ${CMAKE_SOURCE_DIR}/fuzz/fuzz_${name}.cpp ${CMAKE_SOURCE_DIR}/fuzz/targets.cpp)
    target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_libraries(fuzz_${name} PRIVATE snack_app)
    target_compile_options(fuzz_${name} PRIVATE ${SNACK_FUZZ_COMPILE})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer ${SNACK_FUZZ_SANITIZERS})
  endforeach()
  add_custom_target(fuzz_all DEPENDS fuzz_scene fuzz_stored_ints fuzz_script fuzz_web_address fuzz_art fuzz_texts)
endif()
