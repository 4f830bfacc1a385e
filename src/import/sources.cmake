list(APPEND QM_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/Provinces.h
    ${CMAKE_CURRENT_LIST_DIR}/Provinces.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RecordSource.h
    ${CMAKE_CURRENT_LIST_DIR}/CSVStream.h
    ${CMAKE_CURRENT_LIST_DIR}/CSVStream.cpp
    ${CMAKE_CURRENT_LIST_DIR}/XlsxSheet.h
    ${CMAKE_CURRENT_LIST_DIR}/XlsxSheet.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImportListener.h
    ${CMAKE_CURRENT_LIST_DIR}/ImportNotices.h
    ${CMAKE_CURRENT_LIST_DIR}/ImportNotices.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CSVReader.h
    ${CMAKE_CURRENT_LIST_DIR}/CSVReader.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LinePipe.h
    ${CMAKE_CURRENT_LIST_DIR}/LinePipe.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ImportCommand.h
    ${CMAKE_CURRENT_LIST_DIR}/ImportCommand.cpp
)
