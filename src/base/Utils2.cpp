// The parts of TUtils2 that need the desktop (clipboard, file manager, browser).
#include "Utils2.h"

#include "ASyncAction.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>

TASyncAction::TASyncAction(const QString& address)
    : FAddress(address)
{
    connect(this, &QThread::finished, this, &QObject::deleteLater);
    start();
}

void TASyncAction::run()
{
    TUtils2::OpenUrl(FAddress);
}

void TUtils2::CopyTextToClipboard(const QString& text)
{
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text, QClipboard::Clipboard);
}

bool TUtils2::ShowFileInExplorer(const QString& filePath)
{
    const QFileInfo info(filePath);
    if (!info.exists())
        return false;
    const QString path = info.absoluteFilePath();
#if defined(Q_OS_WIN)
    if (QProcess::startDetached(
            QStringLiteral("explorer.exe"), {QStringLiteral("/N,/select,") + QDir::toNativeSeparators(path)}))
        return true;
#elif defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // The freedesktop file-manager interface selects the file; not every desktop offers it.
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(service).value()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            service, QStringLiteral("/org/freedesktop/FileManager1"), service, QStringLiteral("ShowItems"));
        call << QStringList {QUrl::fromLocalFile(path).toString()} << QString();
        if (bus.call(call, QDBus::Block, 3000).type() == QDBusMessage::ReplyMessage)
            return true;
    }
#endif
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}

bool TUtils2::OpenUrl(const QString& address)
{
    if (!IsOpenableUrl(address))
        return false;
    const QUrl url = QUrl::fromUserInput(address);
    if (!url.isValid())
        return false;
    return QDesktopServices::openUrl(url);
}

void TUtils2::OpenUrlAsync(const QString& address)
{
    new TASyncAction(address);
}

void TUtils2::OpenWebsite()
{
    OpenUrlAsync(ProductUrl());
}

void TUtils2::OpenQQChat()
{
    OpenUrlAsync(QQChatUrl());
}

void TUtils2::OpenWangWangChat()
{
    OpenUrlAsync(WangWangChatUrl());
}
