# The main list's widget-free logic: its columns, sort, paging, filter, copy texts, the list controller, the
# window's remembered layout, and the quick date-range menu's entries.
list(APPEND QM_CORE_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/DateRangeMenu.h
    ${CMAKE_CURRENT_LIST_DIR}/DateRangeMenu.cpp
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
    ${CMAKE_CURRENT_LIST_DIR}/OrderListController.h
    ${CMAKE_CURRENT_LIST_DIR}/OrderListController.cpp
    ${CMAKE_CURRENT_LIST_DIR}/MainWindowState.h
    ${CMAKE_CURRENT_LIST_DIR}/MainWindowState.cpp
)
