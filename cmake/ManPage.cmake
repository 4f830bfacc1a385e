cmake_minimum_required(VERSION 3.25)
# Writes the Chinese man page quillmark.1.gz from the built program's own --help, so its options and exit
# codes never drift from the program's. Run at build time:
#   cmake -DPROGRAM=bin/quillmark -DVERSION=1.2.0 -DDATE=2026-12-13 -DOUTPUT=quillmark.1.gz -P ManPage.cmake
foreach(variable PROGRAM VERSION DATE OUTPUT)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "ManPage.cmake needs -D${variable}=...")
    endif()
endforeach()

# A sanitizer build's program would report Qt's one-time allocations as leaks and fail.
set(ENV{ASAN_OPTIONS} detect_leaks=0)
set(ENV{LC_ALL} C.UTF-8)
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT help MATCHES "\n选项:\n")
    message(FATAL_ERROR "${PROGRAM} --help failed (${result}): ${help}")
endif()

# Roff takes a backslash as an escape, a dash as a hyphen and a line's leading dot or quote as a request.
function(qm_roff text out)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    string(REGEX REPLACE "^([.'])" "\\\\&\\1" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

string(REPLACE ";" "@SEMICOLON@" help "${help}")
string(REPLACE "\n" ";" lines "${help}")
set(options "")
set(exit_codes "")
set(in_options FALSE)
foreach(line IN LISTS lines)
    if(line MATCHES "^退出码: (.*)$")
        string(REGEX MATCHALL "[0-9]+ [^@]+" codes "${CMAKE_MATCH_1}")
        foreach(code IN LISTS codes)
            string(REGEX MATCH "^([0-9]+) (.*[^ ])" _ "${code}")
            qm_roff("${CMAKE_MATCH_2}" meaning)
            string(APPEND exit_codes ".TP\n.B ${CMAKE_MATCH_1}\n${meaning}\n")
        endforeach()
    elseif(line STREQUAL "选项:")
        set(in_options TRUE)
    elseif(in_options AND line MATCHES "^  (-[^ ]*(, --[^ ]+)?)( <([^>]+)>)?  +(.*)$")
        set(value "${CMAKE_MATCH_4}")
        set(text "${CMAKE_MATCH_5}")
        qm_roff("${CMAKE_MATCH_1}" names)
        if(value)
            string(APPEND options "\n.TP\n.BI \"${names} \" ${value}\n")
        else()
            string(APPEND options "\n.TP\n.B ${names}\n")
        endif()
        qm_roff("${text}" text)
        string(APPEND options "${text}")
    elseif(in_options AND line MATCHES "^   +(.*)$")
        qm_roff("${CMAKE_MATCH_1}" text)
        string(APPEND options " ${text}")
    elseif(in_options AND line MATCHES "^ *-")
        # An option the page would silently leave out.
        message(FATAL_ERROR "Cannot read the option line \"${line}\" of ${PROGRAM} --help")
    endif()
endforeach()
if(NOT options OR NOT exit_codes)
    message(FATAL_ERROR "No options or exit codes found in the help of ${PROGRAM}")
endif()

set(page [=[.\" Made by the build from quillmark --help (cmake/ManPage.cmake); the options are those of src/app/AppOptions.cpp.
.TH QUILLMARK 1 "%DATE%" "Quillmark %VERSION%" "用户命令"
.\" Chinese lines break between any two characters; stretching the spaces would only open gaps.
.ad l
.SH 名称
quillmark \- 淘宝销售订单管理
.SH 概要
.B quillmark
.RI [ 选项 ]
.RI [ 文件 ...]
.SH 描述
Quillmark 把淘宝店铺在卖家中心导出的订单报表 (CSV 文件, GBK 或 UTF\-8 编码; 或 xlsx 工作簿) 导入本地的订单数据库,
用来浏览、查找和筛选订单, 打印统计报表, 把订单导出为 CSV 或 Excel 文件, 合并宝贝标题。
.PP
不带命令选项时打开主窗口。
.BR \-\-import ,
.BR \-\-export ,
.BR \-\-report ,
.BR \-\-check ,
.B \-\-backup
和
.B \-\-restore
不打开窗口, 也不需要显示器: 做完这一件事就退出, 结果看退出码, 原因写到标准错误输出。
.PP
不带选项的文件 (例如在文件管理器里用本程序打开的订单文件) 交给主窗口导入; 程序已经在运行时,
交给正在运行的窗口, 并把它显示到前面。
.SH 选项%OPTIONS%
.SH 退出状态
程序和每个不打开窗口的命令都以下面的退出码结束; 导入几个文件时取其中最大的。
%EXIT_CODES%.SH 环境
.TP
.B QUILLMARK_MESSAGES=stderr
所有消息写到标准错误输出, 不弹出对话框 (无人值守运行时用)。
.SH 文件
.TP
.I dbconfig.ini
设置文件, 在程序所在的文件夹; 程序文件夹不能写时 (安装的程序) 为
.IR ~/.config/Quillmark/dbconfig.ini 。
.TP
.I Orders_1.dat
订单数据库, 在用户的文档文件夹, 或设置 [DB] DataSource 指定的文件。
.TP
.I 备份/
每天第一次修改数据之前的备份, 在数据库旁边。
.TP
.I /usr/share/quillmark/
帮助页面 (help) 和报表模板 (ReportSource)。
.SH 示例
.EX
quillmark \-\-import 订单导出.csv
quillmark \-\-report 2 \-\-out 按天统计.pdf \-\-from 2024\-05\-01 \-\-to 2024\-05\-31
quillmark \-\-export 订单.xlsx \-\-status 交易成功
.EE
]=])
string(REPLACE "%DATE%" "${DATE}" page "${page}")
string(REPLACE "%VERSION%" "${VERSION}" page "${page}")
string(REPLACE "%OPTIONS%" "${options}" page "${page}")
string(REPLACE "%EXIT_CODES%" "${exit_codes}" page "${page}")
string(REPLACE "@SEMICOLON@" ";" page "${page}")
get_filename_component(output_dir ${OUTPUT} DIRECTORY)
string(REGEX REPLACE "\\.gz$" "" plain ${OUTPUT})
file(WRITE ${plain} "${page}")
execute_process(COMMAND gzip -9n -c INPUT_FILE ${plain} OUTPUT_FILE ${OUTPUT} COMMAND_ERROR_IS_FATAL ANY)
