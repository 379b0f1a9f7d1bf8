# The Debian package: `cpack -G DEB` in the build folder (scripts/package.sh
# builds it from a clean tree and checks it).
include(GNUInstallDirs)
install(TARGETS gestion-detenus RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/gestion-detenus.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The program's icon, from the picture its window shows.
foreach(size 22 32 48)
  install(FILES ${OXYGEN_ICONS}/${size}x${size}/actions/view-bank-account.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME gestion-detenus.png)
endforeach()
# The manual page, compressed as Debian wants it.
set(_man ${CMAKE_BINARY_DIR}/gestion-detenus.1.gz)
add_custom_command(OUTPUT ${_man}
  COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/packaging/gestion-detenus.1 > ${_man}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/gestion-detenus.1)
add_custom_target(manpage ALL DEPENDS ${_man})
install(FILES ${_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/src/app/icons/LICENSE-ICONS.txt DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/gestion-detenus)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME gestion-detenus)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Comptabilité des détenus du greffe comptable")
set(CPACK_PACKAGE_DESCRIPTION "Comptes des détenus (recettes, dépenses, soldes), entrées, sorties et transferts, effets personnels, caisse et trésor, états imprimés et formulaires en arabe, échanges avec la cantine, sauvegardes.")
set(CPACK_PACKAGE_CONTACT "Greffe comptable <greffe@localhost>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Greffe comptable <greffe@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the program runs or shows beyond the libraries it links: gbak and
# gfix, the embedded engine, Qt's platform plugins and French texts, the fonts.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "firebird3.0-utils, firebird3.0-server-core, libfbclient2, qt6-qpa-plugins, qt6-translations-l10n, fonts-liberation, fonts-dejavu-core, fonts-noto-core")
include(CPack)
