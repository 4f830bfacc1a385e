list(APPEND QM_UI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/FormReport.h
    ${CMAKE_CURRENT_LIST_DIR}/FormReport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReportPreview.h
    ${CMAKE_CURRENT_LIST_DIR}/ReportPreview.cpp
)
