# SPDX-License-Identifier: GPL-3.0-or-later
# Desktop integration (metainfo, man page, changelog, copyright) and the
# Debian package: `cpack -G DEB` in the build tree, wrapped by scripts/package.sh.
include(GNUInstallDirs)

set(VELTROP_RELEASE_DATE "2026-12-15" CACHE STRING "Date of this release (YYYY-MM-DD), shown in the metainfo, man page and changelog")
set(VELTROP_SCREENSHOT_URL "https://raw.githubusercontent.com/veltrop/veltrop/main/docs" CACHE STRING
    "Where the README's screenshots are published, for the AppStream metainfo")
set(VELTROP_PACKAGE_MAINTAINER "The Veltrop developers <${VELTROP_FEEDBACK_ADDRESS}>")
set(VELTROP_APPSTREAM_ID "io.github.veltrop.Veltrop")

execute_process(COMMAND date -u -R -d "${VELTROP_RELEASE_DATE} 12:00:00"
                OUTPUT_VARIABLE VELTROP_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE)

set(pkg_src "${CMAKE_SOURCE_DIR}/resources/package")
set(pkg_out "${CMAKE_BINARY_DIR}/package-files")
configure_file("${pkg_src}/${VELTROP_APPSTREAM_ID}.metainfo.xml.in" "${pkg_out}/${VELTROP_APPSTREAM_ID}.metainfo.xml" @ONLY)
configure_file("${pkg_src}/veltrop.1.in" "${pkg_out}/veltrop.1" @ONLY)
configure_file("${pkg_src}/changelog.in" "${pkg_out}/changelog" @ONLY)

find_program(VELTROP_GZIP gzip REQUIRED)
set(pkg_outputs "${pkg_out}/veltrop.1.gz" "${pkg_out}/changelog.gz")
# Debian wants both compressed with -9n (no name or time stamp, so the bytes
# repeat from build to build).
add_custom_command(
  OUTPUT ${pkg_outputs}
  COMMAND "${VELTROP_GZIP}" -9nkf "${pkg_out}/veltrop.1" "${pkg_out}/changelog"
  DEPENDS "${pkg_out}/veltrop.1" "${pkg_out}/changelog"
  VERBATIM)
set(copyright_deps "${pkg_src}/copyright" "${CMAKE_SOURCE_DIR}/cmake/ThirdPartyNotices.cmake")
set(npm_modules "${CMAKE_BINARY_DIR}/web/editor/npm/node_modules")
if(TARGET veltrop_editor_page)
  list(APPEND copyright_deps "${CMAKE_BINARY_DIR}/web/editor/npm/npm-ci.stamp")
endif()
add_custom_command(
  OUTPUT "${pkg_out}/copyright"
  COMMAND "${CMAKE_COMMAND}" -DHEADER=${pkg_src}/copyright -DMODULES=${npm_modules} -DOUTPUT=${pkg_out}/copyright
          -P "${CMAKE_SOURCE_DIR}/cmake/ThirdPartyNotices.cmake"
  DEPENDS ${copyright_deps}
  VERBATIM)
add_custom_target(veltrop_package_files ALL DEPENDS ${pkg_outputs} "${pkg_out}/copyright")
if(TARGET veltrop_editor_page)
  add_dependencies(veltrop_package_files veltrop_editor_page)
endif()

install(FILES "${pkg_out}/${VELTROP_APPSTREAM_ID}.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${pkg_out}/veltrop.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${pkg_out}/changelog.gz" "${pkg_out}/copyright" DESTINATION "${CMAKE_INSTALL_DATADIR}/doc/veltrop")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "veltrop")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_VENDOR "The Veltrop developers")
set(CPACK_PACKAGE_CONTACT "${VELTROP_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "small floating notes that stay above your windows")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Depends comes from the libraries the binary links (Qt 6 WebEngine's
# shlibs also bring Chromium's helper process). The sound back end is loaded
# at run time, so dpkg-shlibdeps cannot see it; the click sound is optional.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-plugins-base")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack puts the summary above this as the first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Veltrop keeps small notes on the desktop. It lives in the system tray; each
note is a borderless glass card that stays above other windows, grows and
shrinks with its text, and shows its buttons only while the pointer is over
it. Notes are written in Markdown and edited as rich text, and a panel lists
and searches all of them. All notes live in one JSON file.")
include(CPack)
