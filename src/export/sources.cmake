list(APPEND QM_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CostExport.h
    ${CMAKE_CURRENT_LIST_DIR}/CostExport.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ExportQuery.h
    ${CMAKE_CURRENT_LIST_DIR}/ExportQuery.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ExportValues.h
    ${CMAKE_CURRENT_LIST_DIR}/ExportValues.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ExportFile.h
    ${CMAKE_CURRENT_LIST_DIR}/ExportFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CSVWriter.h
    ${CMAKE_CURRENT_LIST_DIR}/CSVWriter.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ExportCommand.h
    ${CMAKE_CURRENT_LIST_DIR}/ExportCommand.cpp
)
