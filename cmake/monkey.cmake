# The random-input monkey (tools/monkey): a library the tests use, its command, and a bounded
# run as a test. The sanitizer build runs the same test, so a crash there is a report too.
add_library(snack_monkey_lib STATIC ${CMAKE_SOURCE_DIR}/tools/monkey/monkey.cpp)
target_include_directories(snack_monkey_lib PUBLIC ${CMAKE_SOURCE_DIR}/tools)
target_link_libraries(snack_monkey_lib PUBLIC snack_app)

add_executable(snack_monkey ${CMAKE_SOURCE_DIR}/tools/monkey/main.cpp)
target_link_libraries(snack_monkey PRIVATE snack_monkey_lib)

# tests/app/monkey_test.cpp tests the monkey itself.
target_link_libraries(snack_tests PRIVATE snack_monkey_lib)

# About 50,000 events over the normal start and every scene as the start scene (11 starts),
# four starts at a time.
add_test(NAME Monkey COMMAND snack_monkey --seed 1 --events 4600 --jobs 4)
set_tests_properties(Monkey PROPERTIES TIMEOUT 300
  ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy")
