# Installation and the Debian package. The installed tree is relocatable: the programs find their
# data in ../share/glowdash beside their own folder, so the layout below is fixed (bin/, share/).
set(GLOWDASH_APP_ID com.quenlo.glowdash)
set(GLOWDASH_PACKAGING ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS glowdash glowdash-tool RUNTIME DESTINATION bin)
# The data: the repository's assets, then what the build made (demo songs and sounds).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/assets/ DESTINATION share/glowdash)
install(DIRECTORY ${GLOWDASH_GENERATED_ASSETS}/ DESTINATION share/glowdash)

install(FILES ${GLOWDASH_PACKAGING}/${GLOWDASH_APP_ID}.desktop DESTINATION share/applications)
install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/icon_large.svg
  DESTINATION share/icons/hicolor/scalable/apps RENAME ${GLOWDASH_APP_ID}.svg)
install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/icon_large.svg
  DESTINATION share/icons/hicolor/128x128/apps RENAME ${GLOWDASH_APP_ID}.svg)
install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/icon_small.svg
  DESTINATION share/icons/hicolor/symbolic/apps RENAME ${GLOWDASH_APP_ID}-symbolic.svg)

configure_file(${GLOWDASH_PACKAGING}/${GLOWDASH_APP_ID}.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/packaging/${GLOWDASH_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${GLOWDASH_APP_ID}.metainfo.xml DESTINATION share/metainfo)

# Manual pages, gzip-compressed as Debian installs them; each lists the options or subcommands
# of its program's own --help.
find_program(GLOWDASH_GZIP gzip REQUIRED)
set(GLOWDASH_MAN ${CMAKE_BINARY_DIR}/packaging)
foreach(program glowdash glowdash-tool)
  set(page ${program}.6)
  if(program STREQUAL glowdash-tool)
    set(page ${program}.1)
  endif()
  add_custom_command(OUTPUT ${GLOWDASH_MAN}/${page}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DTEMPLATE=${GLOWDASH_PACKAGING}/${page}.in
      -DOUTPUT=${GLOWDASH_MAN}/${page} -DPROJECT_VERSION=${PROJECT_VERSION}
      -DGLOWDASH_RELEASE_DATE=${GLOWDASH_RELEASE_DATE} -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
    DEPENDS ${program} ${GLOWDASH_PACKAGING}/${page}.in ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
    VERBATIM)
endforeach()
foreach(page glowdash.6 glowdash-tool.1)
  string(REGEX REPLACE ".*\\." "" section ${page})
  set(compressed ${GLOWDASH_MAN}/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${GLOWDASH_GZIP} -9 -n -c ${GLOWDASH_MAN}/${page} > ${compressed}
    DEPENDS ${GLOWDASH_MAN}/${page}
    VERBATIM)
  list(APPEND GLOWDASH_MAN_PAGES ${compressed})
  install(FILES ${compressed} DESTINATION share/man/man${section})
endforeach()
add_custom_target(glowdash_man_pages ALL DEPENDS ${GLOWDASH_MAN_PAGES})

# cpack -G DEB in the build folder: glowdash_VERSION_ARCH.deb, dependencies by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME glowdash)
set(CPACK_PACKAGE_VENDOR Quenlo)
set(CPACK_PACKAGE_CONTACT "Quenlo <games@quenlo.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rhythm game: hop from tile to tile on the beat of the music")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://glowdash.quenlo.com/)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Glow Dash is a rhythm game: a glowing ball hops along a lane of tiles,\n one tile a beat, steered with the mouse or a touch screen.")
set(CPACK_STRIP_FILES ON)
include(CPack)
