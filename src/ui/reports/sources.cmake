list(APPEND QM_UI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/FormReport.h
    ${CMAKE_CURRENT_LIST_DIR}/FormReport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReportPreview.h
    ${CMAKE_CURRENT_LIST_DIR}/ReportPreview.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DashboardForm.h
    ${CMAKE_CURRENT_LIST_DIR}/DashboardForm.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DashboardPage.h
    ${CMAKE_CURRENT_LIST_DIR}/DashboardPage.cpp
)
