list(APPEND QM_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AppCore.h
    ${CMAKE_CURRENT_LIST_DIR}/AppCore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DateRange.h
    ${CMAKE_CURRENT_LIST_DIR}/DateRange.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DateTimeValue.h
    ${CMAKE_CURRENT_LIST_DIR}/DateTimeValue.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EventManager.h
    ${CMAKE_CURRENT_LIST_DIR}/EventManager.cpp
    ${CMAKE_CURRENT_LIST_DIR}/HelpBook.h
    ${CMAKE_CURRENT_LIST_DIR}/HelpBook.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TextCodec.h
    ${CMAKE_CURRENT_LIST_DIR}/TextCodec.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CsvField.h
    ${CMAKE_CURRENT_LIST_DIR}/CsvField.cpp
    ${CMAKE_CURRENT_LIST_DIR}/XlsxBook.h
    ${CMAKE_CURRENT_LIST_DIR}/XlsxBook.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WorkerProgress.h
    ${CMAKE_CURRENT_LIST_DIR}/WorkerProgress.cpp
)
list(APPEND QM_UI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/ASyncAction.h
    ${CMAKE_CURRENT_LIST_DIR}/MessageBox.h
    ${CMAKE_CURRENT_LIST_DIR}/MessageBox.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Utils2.h
    ${CMAKE_CURRENT_LIST_DIR}/Utils2.cpp
)
