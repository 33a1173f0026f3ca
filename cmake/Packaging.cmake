# The Debian package: `cpack -G DEB` in a build folder (./run package) packs everything
# `cmake --install` installs, under /usr, plus the documents Debian asks every package for.
include(GNUInstallDirs)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Tavrel developers <tavrel-support@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT) # tavrel_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends is worked out by dpkg-shlibdeps from the libraries the executables link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The station's watcher service runs as a system user that the package makes.
set(CPACK_DEBIAN_PACKAGE_DEPENDS adduser)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_LIST_DIR}/debian/conffiles ${CMAKE_CURRENT_LIST_DIR}/debian/postinst
    ${CMAKE_CURRENT_LIST_DIR}/debian/prerm ${CMAKE_CURRENT_LIST_DIR}/debian/postrm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Qt loads its Wayland platform as a plug-in, which no linked library names.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
# The summary is the description's first line; the text below, its long part.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "join HRPT weather-satellite segment files")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "For radio amateurs and station operators who receive HRPT (High Resolution
Picture Transmission) data from weather satellites. Select two to six
consecutive segment files (.hpt) in the folder list and the program joins them,
record by record, into one combined file in a Combined folder, with a progress
bar. Clicking a segment shows its JPEG thumbnail. The data folder and the
Combined folder are remembered between runs.")

# After the install into CPack's staging folder: compress the manual pages, add the
# copyright file and the changelog, and the watcher service (CPack hands on only CPACK_
# variables).
set(CPACK_TAVREL_DEBIAN_DIR ${CMAKE_CURRENT_LIST_DIR}/debian)
set(CPACK_TAVREL_MAN_PAGES ${TAVREL_MAN_PAGES})
set(CPACK_TAVREL_STATION_DIR ${CMAKE_CURRENT_LIST_DIR}/station)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/DebianDocs.cmake
                            ${CMAKE_CURRENT_LIST_DIR}/DebianStation.cmake)

include(CPack)
