list(APPEND QM_UI_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/AppIcon.h
    ${CMAKE_CURRENT_LIST_DIR}/AppIcon.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PopupMenuDate.h
    ${CMAKE_CURRENT_LIST_DIR}/PopupMenuDate.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ToolBarWrap.h
    ${CMAKE_CURRENT_LIST_DIR}/ToolBarWrap.cpp
    ${CMAKE_CURRENT_LIST_DIR}/WidgetBuilders.h
    ${CMAKE_CURRENT_LIST_DIR}/WidgetBuilders.cpp
)
