list(APPEND QM_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/OrderListColumns.h
    ${CMAKE_CURRENT_LIST_DIR}/OrderListColumns.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OrderSort.h
    ${CMAKE_CURRENT_LIST_DIR}/OrderSort.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OrderListPaging.h
    ${CMAKE_CURRENT_LIST_DIR}/OrderListPaging.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OrderFilterControls.h
    ${CMAKE_CURRENT_LIST_DIR}/OrderFilterControls.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OrderCopy.h
    ${CMAKE_CURRENT_LIST_DIR}/OrderCopy.cpp
)
list(APPEND QM_UI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/OrderListModel.h
    ${CMAKE_CURRENT_LIST_DIR}/OrderListModel.cpp
    ${CMAKE_CURRENT_LIST_DIR}/OrderDetailsForm.h
    ${CMAKE_CURRENT_LIST_DIR}/OrderDetailsForm.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AppMainForm.h
    ${CMAKE_CURRENT_LIST_DIR}/AppMainForm.cpp
)
