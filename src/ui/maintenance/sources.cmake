list(APPEND QM_UI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/BackupForm.h
    ${CMAKE_CURRENT_LIST_DIR}/BackupForm.cpp
    ${CMAKE_CURRENT_LIST_DIR}/StoreCheckRun.h
    ${CMAKE_CURRENT_LIST_DIR}/StoreCheckRun.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DataCheckForm.h
    ${CMAKE_CURRENT_LIST_DIR}/DataCheckForm.cpp
    ${CMAKE_CURRENT_LIST_DIR}/UpdateItemTitleForm.h
    ${CMAKE_CURRENT_LIST_DIR}/UpdateItemTitleForm.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SetupForm.h
    ${CMAKE_CURRENT_LIST_DIR}/SetupForm.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ShopForm.h
    ${CMAKE_CURRENT_LIST_DIR}/ShopForm.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CostForm.h
    ${CMAKE_CURRENT_LIST_DIR}/CostForm.cpp
)
