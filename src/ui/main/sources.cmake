list(APPEND QM_UI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/OrderListModel.h
    ${CMAKE_CURRENT_LIST_DIR}/OrderListModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OrderDetailsForm.h
    ${CMAKE_CURRENT_LIST_DIR}/OrderDetailsForm.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AppMainLayout.h
    ${CMAKE_CURRENT_LIST_DIR}/AppMainLayout.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AppMainForm.h
    ${CMAKE_CURRENT_LIST_DIR}/AppMainForm.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AppMainMenu.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AppMainList.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TrayIcon.h
    ${CMAKE_CURRENT_LIST_DIR}/TrayIcon.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AboutForm.h
    ${CMAKE_CURRENT_LIST_DIR}/AboutForm.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HelpForm.h
    ${CMAKE_CURRENT_LIST_DIR}/HelpForm.cpp
)
