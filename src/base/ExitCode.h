#pragma once

#include <QString>

/// The exit codes of the program, one table for every headless command (import, export, report, check, backup,
/// restore) and the
/// start-up: a scheduled job tells what happened by the number alone. Several files in one run exit with the
/// worst (highest) code.
enum TExitCode : int {
    ecDone = 0, ///< done
    ecRunning = 1, ///< the program, or another process writing the database file, is in the way
    ecBadOptions = 2, ///< the command line, a choice or the settings file cannot be used
    ecFileRefused = 3, ///< the file to import was refused, no order of it could be stored, or --strict
    ecStoreUnavailable =
        4, ///< the database file (or a backup to restore) cannot be opened, or has no orders of the shop
    ecRunFailed = 5, ///< storing was interrupted (disk, database), the export failed, or the database is damaged
    ecTemplateBroken = 6, ///< the report's template is missing or damaged
    ecOutputUnwritable = 7, ///< the output file or a backup cannot be written (or the disk lacks room)
    ecProblemsFound = 8, ///< the data check found orders stored wrong that are still there
};

/// The table as --help shows it: "退出码: 0 完成, 1 ...".
inline QString ExitCodeHelpText()
{
    return QStringLiteral("退出码: 0 完成; 1 系统已经运行中, 或数据库正由另一个程序写入; 2 选项或设置文件不正确; "
                          "3 导入文件被拒绝, 没有一条订单能导入, 或 --strict 时缺少报表要用的列; 4 数据库无法打开; "
                          "5 导入中断, 导出失败, 或数据库已损坏; "
                          "6 报表模板不存在或已损坏; 7 输出文件或备份无法写入; 8 数据检查发现的问题仍在");
}
