list(APPEND QM_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ReportKind.h
    ${CMAKE_CURRENT_LIST_DIR}/ReportKind.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReportSelection.h
    ${CMAKE_CURRENT_LIST_DIR}/ReportSelection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReportDataset.h
    ${CMAKE_CURRENT_LIST_DIR}/ReportDataset.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReportQuery.h
    ${CMAKE_CURRENT_LIST_DIR}/ReportQuery.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReportGroups.h
    ${CMAKE_CURRENT_LIST_DIR}/ReportGroups.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReportTemplate.h
    ${CMAKE_CURRENT_LIST_DIR}/ReportTemplate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PreparedReport.h
    ${CMAKE_CURRENT_LIST_DIR}/PreparedReport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReportCsv.h
    ${CMAKE_CURRENT_LIST_DIR}/ReportCsv.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReportRun.h
    ${CMAKE_CURRENT_LIST_DIR}/ReportRun.cpp
)
list(APPEND QM_UI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ReportPainter.h
    ${CMAKE_CURRENT_LIST_DIR}/ReportPainter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReportExport.h
    ${CMAKE_CURRENT_LIST_DIR}/ReportExport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ReportCommand.h
    ${CMAKE_CURRENT_LIST_DIR}/ReportCommand.cpp
)
