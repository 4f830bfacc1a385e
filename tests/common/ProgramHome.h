#pragma once

// Runs the real program as a user would, on an empty home folder of its own: documents, settings,
// runtime lock and configuration all inside a temporary folder, messages written to standard error.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

class TProgramHome
{
public:
    TProgramHome()
    {
        QDir().mkpath(Path() + "/runtime");
        QFile::setPermissions(Path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~TProgramHome()
    {
        for (QProcess* process : qAsConst(FProcesses)) {
            process->kill();
            process->waitForFinished();
            delete process;
        }
    }
    TProgramHome(const TProgramHome&) = delete;
    TProgramHome& operator=(const TProgramHome&) = delete;

    QString Path() const { return FDir.path(); }
    QString DatabaseFile() const { return Path() + "/Documents/Orders_1.dat"; }
    QString ConfigFile() const { return Path() + "/dbconfig.ini"; }

    /// Starts the program; --config points at this home's settings file unless the arguments name one.
    QProcess* Start(const QStringList& arguments)
    {
        auto* process = new QProcess;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", Path());
        env.insert("XDG_RUNTIME_DIR", Path() + "/runtime");
        env.insert("XDG_CONFIG_HOME", Path() + "/config");
        env.insert("XDG_DATA_HOME", Path() + "/data");
        env.remove("XDG_DOCUMENTS_DIR");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QUILLMARK_MESSAGES", "stderr");
        process->setProcessEnvironment(env);
        QStringList all = arguments;
        if (!arguments.contains("--config")) {
            // A --config file must exist; an empty one is a new user's settings.
            if (!QFile::exists(ConfigFile())) {
                QFile empty(ConfigFile());
                empty.open(QIODevice::WriteOnly);
            }
            all << "--config" << ConfigFile();
        }
        process->start(QStringLiteral(QM_APP_EXE), all);
        FProcesses << process;
        return process;
    }

private:
    QTemporaryDir FDir;
    QList<QProcess*> FProcesses;
};
