// The parts of TUtils2 that need the desktop (clipboard, file manager, browser).
#include "Utils2.h"

#include "ASyncAction.h"
#include "MessageBox.h"

#include <QApplication>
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

namespace {
// Empty until a test sets it; empty means the desktop opens addresses.
std::function<bool(const QUrl&)>& urlOpener()
{
    static std::function<bool(const QUrl&)> opener;
    return opener;
}
} // namespace

TASyncAction::TASyncAction(const QString& address, std::function<void()> failed)
    : FAddress(address)
    , FFailed(std::move(failed))
{
    // finished is delivered on the thread that made the action, after run has set FOpened.
    connect(this, &QThread::finished, this, [this] {
        if (!FOpened && FFailed)
            FFailed();
        // The action deletes itself once its thread ended; OpenUrlAsync keeps no pointer to it.
        deleteLater();
    });
    // start comes last, after the finished connection is made, so no end of the thread can be
    // missed.
    start();
}

void TASyncAction::run()
{
    // Runs on the action's own thread, so a slow browser launch does not hold up the window
    // thread.
    FOpened = TUtils2::OpenUrl(FAddress);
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
    // Asking for the service first lets a desktop without it fall through to opening the folder.
    if (bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(service).value()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            service, QStringLiteral("/org/freedesktop/FileManager1"), service, QStringLiteral("ShowItems"));
        // ShowItems takes a list of file URLs and a startup id, passed empty here.
        call << QStringList {QUrl::fromLocalFile(path).toString()} << QString();
        // The call waits at most 3000 ms; an error reply or a timeout falls through to opening the
        // folder.
        if (bus.call(call, QDBus::Block, 3000).type() == QDBusMessage::ReplyMessage)
            return true;
    }
#endif
    // The fallback opens the file's folder without selecting the file.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absolutePath()));
}

bool TUtils2::OpenUrl(const QString& address)
{
    if (!IsOpenableUrl(address))
        return false;
    const QUrl url = QUrl::fromUserInput(address);
    if (!url.isValid())
        return false;
    const std::function<bool(const QUrl&)> opener = urlOpener();
    // A test opener, when set, is used in place of QDesktopServices.
    return opener ? opener(url) : QDesktopServices::openUrl(url);
}

void TUtils2::SetUrlOpener(std::function<bool(const QUrl&)> opener)
{
    urlOpener() = std::move(opener);
}

void TUtils2::OpenUrlAsync(const QString& address, std::function<void(const QString&)> failed)
{
    // The failure handler captures the address and failed by value because it runs after this call
    // has returned.
    new TASyncAction(address, [address, failed] {
        if (failed) {
            failed(address);
            return;
        }
        // Without a failed handler the address goes to the clipboard and the seller is told where
        // it is.
        CopyTextToClipboard(address);
        TMessageBox::Information(QApplication::activeWindow(),
            QStringLiteral("没有找到可以打开网址的浏览器。网址已复制到剪贴板, 请粘贴到浏览器中打开:\n%1").arg(address),
            QStringLiteral("提示"));
    });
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
