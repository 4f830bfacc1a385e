list(APPEND QM_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/BackupCommand.h
    ${CMAKE_CURRENT_LIST_DIR}/BackupCommand.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DataCheck.h
    ${CMAKE_CURRENT_LIST_DIR}/DataCheck.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DataCheckCommand.h
    ${CMAKE_CURRENT_LIST_DIR}/DataCheckCommand.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ItemTitleMerge.h
    ${CMAKE_CURRENT_LIST_DIR}/ItemTitleMerge.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SetupRules.h
    ${CMAKE_CURRENT_LIST_DIR}/SetupRules.cpp
)
