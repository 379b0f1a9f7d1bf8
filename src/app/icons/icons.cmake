# The pictures of the main window's tool buttons and the program's icon,
# taken at build time from the Oxygen icon theme that Debian packages
# (oxygen-icon-theme, LGPL-3+, see LICENSE-ICONS.txt beside this file) and
# compiled into the program: nothing of the theme is needed at run time.
set(OXYGEN_ICONS "/usr/share/icons/oxygen/base" CACHE PATH "Folder of the Oxygen icon theme")

# Tool button object name = picture (size/category/name) in the theme.
set(TOOL_ICONS
  btnListDet=32x32/categories/system-users
  btnEntrant=32x32/actions/list-add-user
  btnListSortie=32x32/actions/view-list-details
  btnSortie_Tr=32x32/actions/list-remove-user
  btnSit_Det=32x32/actions/user-properties
  btnRecap_Det=32x32/actions/view-statistics
  btnListRec=32x32/actions/view-income-categories
  btnRec_Mandat=32x32/actions/mail-receive
  btnRec_Permission=32x32/actions/go-home
  btnRec_Travaux=32x32/actions/configure
  btnRec_Diverse=32x32/actions/list-add
  btnListDep=32x32/actions/view-expenses-categories
  btnDep_Telex=32x32/actions/mail-send
  btnDep_Medic=32x32/emblems/emblem-favorite
  btnDep_Perm=32x32/actions/system-log-out
  btnDep_Jrn=32x32/actions/view-pim-news
  btnDep_Divers=32x32/actions/list-remove
  btnDep_Cantine=32x32/apps/java
  btnListDep_Cant=32x32/actions/view-list-text
  btnVrs_C=32x32/actions/view-bank-account-savings
  btnRetrait_C=32x32/status/wallet-open
  btnVrs_T=32x32/actions/view-bank
  btnRetrait_T=32x32/actions/view-bank-account-checking
  btnTransFonds=32x32/actions/view-financial-transfer
  btnSoldeCpt=32x32/apps/accessories-calculator
  btnHistorique=32x32/actions/view-history
  btnPrintRecapMens=32x32/actions/document-print
  app-32=32x32/actions/view-bank-account
  app-48=48x48/actions/view-bank-account
)

set(_qrc "<RCC>\n  <qresource prefix=\"/icons\">\n")
foreach(entry IN LISTS TOOL_ICONS)
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 alias)
  list(GET parts 1 picture)
  set(file "${OXYGEN_ICONS}/${picture}.png")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "Picture missing: ${file}. Install the Debian package oxygen-icon-theme (scripts/setup.sh does).")
  endif()
  string(APPEND _qrc "    <file alias=\"${alias}.png\">${file}</file>\n")
endforeach()
string(APPEND _qrc "  </qresource>\n</RCC>\n")
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/icons.qrc" "${_qrc}")
