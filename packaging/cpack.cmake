# The Debian packages, made by `cpack` in the build folder:
#   quizora-server   the teacher's program, quiztool, quizrun, quizsim and
#                    the sample tests
#   quizora-station  the pupil's program and its exam login session
# Library dependencies come from dpkg-shlibdeps; icon, menu and man-page
# caches are refreshed by Debian's triggers, so no maintainer scripts.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quizora)
set(CPACK_PACKAGE_VENDOR "Quizora developers")
set(CPACK_PACKAGE_CONTACT ${QUIZORA_MAINTAINER})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL server station)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${QUIZORA_DEBIAN_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME quizora-server)
set(CPACK_DEBIAN_STATION_PACKAGE_NAME quizora-station)
# Qt loads its window-system plugin and its own translations (the Russian
# texts of its file dialogs and buttons) at run time; dpkg-shlibdeps cannot
# see either.
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_STATION_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
# The exam session: the cage kiosk compositor, which will not start without
# Xwayland, and Qt's Wayland plugin.
set(CPACK_DEBIAN_STATION_PACKAGE_RECOMMENDS "cage, xwayland, qt6-wayland")
set(CPACK_DEBIAN_SERVER_PACKAGE_SUGGESTS "quizora-station")

set(CPACK_COMPONENT_SERVER_DESCRIPTION
    "computer-based tests in a school classroom: teacher's server
The teacher's program of the Quizora testing system keeps tests, edits
their questions, runs network tests for the pupils' stations over a shared
folder or TCP, collects the results and keeps them in an archive with
printable reports, web pages and spreadsheets. With quiztool, quizrun and
quizsim for the terminal, and sample tests.")
set(CPACK_COMPONENT_STATION_DESCRIPTION
    "computer-based tests in a school classroom: pupil's station
The pupil's program of the Quizora testing system lists the running tests,
registers the pupil, shows the questions, scores every answer at once and
sends the results to the teacher's server. An exam login session runs it
alone, full screen, under the cage kiosk compositor.")

include(CPack)
