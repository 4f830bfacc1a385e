list(APPEND QM_UI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ExportDataForm.h
    ${CMAKE_CURRENT_LIST_DIR}/ExportDataForm.cpp
)
