# The floor program (tools/floor): a window of the game's size that only clears and presents,
# paced as the game is, so the idle game's share of a core can be read beside what the
# machine's window alone costs. It uses SDL and the game's frame pacer header only.
find_package(SDL2 REQUIRED)
add_executable(snack_floor ${CMAKE_CURRENT_LIST_DIR}/../tools/floor/floor.cpp)
target_include_directories(snack_floor PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../src)
target_compile_options(snack_floor PRIVATE -Wall -Wextra -Wpedantic $<$<BOOL:${SNACK_WERROR}>:-Werror>)
target_link_libraries(snack_floor PRIVATE SDL2::SDL2)
