# The Debian package, made by CPack from the install rules:
#   cpack -G DEB  (./scripts/package does it from a release build)
# The shared libraries the program links give the Depends (dpkg-shlibdeps);
# Qt's image plugins for WebP, TIFF and TGA and its Wayland platform are
# loaded at run time, so they are recommended.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${LUMARO_DEBIAN_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR Tessaline)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${LUMARO_DEBIAN_REVISION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen slide-show player")
set(CPACK_PACKAGE_DESCRIPTION
  "Lumaro plays slide shows of pictures full screen: each picture scaled down
to fit the screen and centred on black for a fixed delay, with keys to step,
pause and stop, an optional caption with the picture's path, and loops. A show
can be turned into a distribution file to hand out with its pictures.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LUMARO_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.tessaline.org/lumaro/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-image-formats-plugins, qt6-wayland")

include(CPack)
