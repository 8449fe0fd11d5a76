# The Debian package of the Linux build (cpack -G DEB in the build folder; scripts/build-deb.sh
# builds it with Debian's hardening flags and runs lintian on it): the programs, their manual
# pages, the desktop entry and icons, and the copyright file and changelog Debian asks for.
if(NOT UNIX OR APPLE)
  return()
endif()
include(GNUInstallDirs)
set(AEC_DEB_NAME audio-effect-controller)
set(AEC_PACKAGING ${PROJECT_SOURCE_DIR}/packaging/debian)
set(AEC_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${AEC_DEB_NAME})

# Manual pages and the changelog go in compressed, without a time stamp in the gzip header.
set(AEC_COMPRESSED)
file(GLOB AEC_MAN_PAGES CONFIGURE_DEPENDS ${AEC_PACKAGING}/man/*.1)
foreach(source ${AEC_MAN_PAGES} ${AEC_PACKAGING}/changelog)
  get_filename_component(name ${source} NAME)
  if(name STREQUAL "changelog")
    set(name changelog.Debian)
  endif()
  set(out ${CMAKE_BINARY_DIR}/packaging/${name}.gz)
  add_custom_command(OUTPUT ${out} COMMAND gzip -9nc ${source} > ${out} DEPENDS ${source} VERBATIM)
  list(APPEND AEC_COMPRESSED ${out})
  if(name STREQUAL "changelog.Debian")
    install(FILES ${out} DESTINATION ${AEC_DOC_DIR})
  else()
    install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
endforeach()
add_custom_target(packaging_files ALL DEPENDS ${AEC_COMPRESSED})
install(FILES ${AEC_PACKAGING}/copyright DESTINATION ${AEC_DOC_DIR})
install(FILES ${AEC_PACKAGING}/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME ${AEC_DEB_NAME})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${AEC_DEB_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Audio Effect Controller maintainers <maintainers@users.noreply.c-seed-e17852e4.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "front panel of the DS521 karaoke effects processor")
# CPack puts the summary in front and indents every line; an empty line separates paragraphs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Audio Effect Controller is the PC-side remote front panel of the DS521 karaoke
effects processor: it finds the processor on a serial port, reads all of its
parameters, sends every edit at once, draws the equalisers as response curves
that can be dragged with the mouse, and saves and loads presets, in Chinese or
English.

The package also holds ds521-sim, a software model of the processor on a
pseudo-terminal, the command-line tools ds521-preset, ds521-ctl and
ds521-report, and ds521d, which serves the web panel to phones and tablets.")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the libraries do not name: the SVG icon engine that draws the program's icon, a CJK
# font for the Chinese texts, and Qt's own texts in Chinese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6svg6, fonts-wqy-microhei, qt6-translations-l10n")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
