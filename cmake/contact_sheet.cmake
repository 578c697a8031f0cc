# The contact sheet's tiler (tools/contact_sheet): screenshots of a play into one captioned
# picture, for scripts/contact-sheet. It uses SDL itself, not the game, so it builds on its own.
find_package(SDL2 REQUIRED)
find_package(SDL2_image REQUIRED)
find_package(SDL2_ttf REQUIRED)
file(GLOB CONTACT_SHEET_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/../tools/contact_sheet/*.cpp)
add_executable(contact_sheet ${CONTACT_SHEET_SOURCES})
target_compile_options(contact_sheet PRIVATE -Wall -Wextra -Wpedantic $<$<BOOL:${SNACK_WERROR}>:-Werror>)
target_link_libraries(contact_sheet PRIVATE SDL2::SDL2 SDL2_image::SDL2_image SDL2_ttf::SDL2_ttf)
