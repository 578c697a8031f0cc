# Installing the game: `cmake --install` into the usual GNU folders (the binary, its assets
# under share/snackcart, a desktop entry, icons in the hicolor theme, AppStream metadata, a
# man page), and `cpack -G DEB` for a Debian package.
include(GNUInstallDirs)
set(SNACK_APP_ID "com.snackcart.game")
set(SNACK_HOMEPAGE "https://www.example.com/snackcart" CACHE STRING "the game's home page, for the AppStream metadata")
set(SNACK_SCREENSHOT_URL "${SNACK_HOMEPAGE}/screenshots" CACHE STRING
  "where the pictures of docs/images are published, for the AppStream metadata")

# The installed binary finds its assets from where it is: the same relative way at any prefix.
file(RELATIVE_PATH SNACK_ASSETS_FROM_BIN "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_DATADIR}/snackcart/assets")
target_compile_definitions(snack_app PUBLIC SNACK_INSTALLED_ASSETS="${SNACK_ASSETS_FROM_BIN}")

# The icon's PNG sizes, drawn from its SVG at build time by SDL_image, as the game draws sprites.
add_executable(snack_icon ${CMAKE_CURRENT_LIST_DIR}/../tools/icon/icon.cpp)
target_compile_options(snack_icon PRIVATE -Wall -Wextra -Wpedantic $<$<BOOL:${SNACK_WERROR}>:-Werror>)
target_link_libraries(snack_icon PRIVATE SDL2::SDL2 SDL2_image::SDL2_image)
set(SNACK_ICON_SVG "${CMAKE_SOURCE_DIR}/data/icons/${SNACK_APP_ID}.svg")
set(SNACK_ICON_SIZES 16 24 32 48 64 128 256 512)
set(icon_pngs "")
foreach(size ${SNACK_ICON_SIZES})
  set(png "${CMAKE_BINARY_DIR}/icons/${size}/${SNACK_APP_ID}.png")
  add_custom_command(OUTPUT "${png}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${CMAKE_BINARY_DIR}/icons/${size}"
    COMMAND snack_icon "${SNACK_ICON_SVG}" ${size} "${png}"
    DEPENDS snack_icon "${SNACK_ICON_SVG}" VERBATIM)
  list(APPEND icon_pngs "${png}")
  install(FILES "${png}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps")
endforeach()
add_custom_target(snack_icons ALL DEPENDS ${icon_pngs})

configure_file("${CMAKE_SOURCE_DIR}/data/${SNACK_APP_ID}.metainfo.xml.in"
  "${CMAKE_BINARY_DIR}/${SNACK_APP_ID}.metainfo.xml" @ONLY)

install(TARGETS snackcart RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(DIRECTORY "${CMAKE_SOURCE_DIR}/assets/" DESTINATION "${CMAKE_INSTALL_DATADIR}/snackcart/assets"
  PATTERN "STYLE.md" EXCLUDE)
install(FILES "${CMAKE_SOURCE_DIR}/data/${SNACK_APP_ID}.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${SNACK_ICON_SVG}" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
install(FILES "${CMAKE_BINARY_DIR}/${SNACK_APP_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
# Man pages go compressed, as Debian's policy and man itself expect.
add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/snackcart.6.gz"
  COMMAND sh -c "gzip -9nc '${CMAKE_SOURCE_DIR}/data/snackcart.6' > '${CMAKE_BINARY_DIR}/snackcart.6.gz'"
  DEPENDS "${CMAKE_SOURCE_DIR}/data/snackcart.6" VERBATIM)
add_custom_target(snack_man ALL DEPENDS "${CMAKE_BINARY_DIR}/snackcart.6.gz")
install(FILES "${CMAKE_BINARY_DIR}/snackcart.6.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man6")

# The desktop's own checkers, where they are installed (scripts/setup installs them).
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
  add_test(NAME DesktopEntryValidates
    COMMAND ${DESKTOP_FILE_VALIDATE} "${CMAKE_SOURCE_DIR}/data/${SNACK_APP_ID}.desktop")
endif()
find_program(APPSTREAMCLI appstreamcli)
if(APPSTREAMCLI)
  add_test(NAME AppStreamValidates
    COMMAND ${APPSTREAMCLI} validate --no-net --explain "${CMAKE_BINARY_DIR}/${SNACK_APP_ID}.metainfo.xml")
endif()
# The game installed into a staging folder and played through from elsewhere, as a packager's
# build would install it.
add_test(NAME InstalledGamePlaysThrough
  COMMAND bash "${CMAKE_SOURCE_DIR}/scripts/check-install" "${CMAKE_BINARY_DIR}")

# cpack -G DEB: the libraries' packages found from the binary (dpkg-shlibdeps), the fonts by name.
set(CPACK_PACKAGE_NAME "snackcart")
set(CPACK_PACKAGE_VENDOR "Snack Cart Studio")
set(CPACK_PACKAGE_CONTACT "Snack Cart Studio <games@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cooking game for young children")
set(CPACK_PACKAGE_DESCRIPTION "A child makes a street-food snack in six little kitchens, plays a catch game between them and serves the plate at a table. Everything is a picture; nothing needs reading.")
set(CPACK_PACKAGE_HOMEPAGE_URL "${SNACK_HOMEPAGE}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_DEBIAN_PACKAGE_SECTION "games")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-noto-core")
include(CPack)
