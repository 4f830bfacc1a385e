# The Debian package: `cpack -G DEB` in a build folder (./build.sh package does it for build/) makes
# quillmark_<version>_<arch>.deb of what `cmake --install` puts under /usr, stripped, with the dependencies
# dpkg-shlibdeps reads off the program's shared libraries (package dpkg-dev).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillmark)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "${QM_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
# The control files with the modes Debian expects, whatever the umask of the build.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QM_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.example.com/quillmark/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Not linked, but read at run time: Qt's own dialogs in Chinese and a font with Chinese characters.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-gtk-platformtheme")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "order manager for a Taobao shop")
# The summary is the first line of the control file's Description; this is the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Quillmark keeps the orders of one Taobao shop on the seller's own computer.
It imports the order exports of the seller centre (CSV in GBK or UTF-8, or
xlsx workbooks) into a local SQLite database, and lets the seller browse and
search the orders with counts and totals, print nine statistical reports,
export chosen columns to CSV or Excel, merge item titles and keep daily
backups. Imports, reports, exports and backups also run without a window,
for scheduled jobs. The program's windows are in Chinese.")

include(CPack)
