list(APPEND QM_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/OrderDetailModel.h
    ${CMAKE_CURRENT_LIST_DIR}/OrderTable.h
    ${CMAKE_CURRENT_LIST_DIR}/OrderTable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ProfileFile.h
    ${CMAKE_CURRENT_LIST_DIR}/ProfileFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Config.h
    ${CMAKE_CURRENT_LIST_DIR}/Config.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Sqlite.h
    ${CMAKE_CURRENT_LIST_DIR}/Sqlite.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OrderSelection.h
    ${CMAKE_CURRENT_LIST_DIR}/OrderSelection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DataModule1.h
    ${CMAKE_CURRENT_LIST_DIR}/DataModule1.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OrderTableSetup.h
    ${CMAKE_CURRENT_LIST_DIR}/OrderTableSetup.cpp
)
