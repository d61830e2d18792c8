#include "app/DesktopFax.h"

#include "app/MainWindow.h"
#include "fax/FaxFormat.h"
#include "fax/TiffInterchange.h"
#include "fax/ui/TApdFaxViewer.h"
#include "fax/ui/Tfaxmainfrm.h"
#include "fax/ui/Tfaxsendfrm.h"
#include "platform/FileUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

#include <stdexcept>

namespace tollvane::app {

namespace {

bool isTiff(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(4);
    return head == QByteArray("II*\0", 4) || head == QByteArray("MM\0*", 4);
}

// A name in the unsent box that no file has yet, from the source's own name.
QString freeNameInUnsentBox(const QString &source)
{
    const QString box = QString::fromLatin1(files::kSendBoxFolder);
    QString stem = files::safeFileNamePart(QFileInfo(source).completeBaseName());
    if (stem.isEmpty())
        stem = QStringLiteral("fax");
    QString name = stem + QStringLiteral(".fax");
    for (int n = 2; QFileInfo::exists(box + QLatin1Char('/') + name); ++n)
        name = QStringLiteral("%1-%2.fax").arg(stem).arg(n);
    return box + QLatin1Char('/') + name;
}

[[noreturn]] void cannotImport(const QString &source, const QString &why)
{
    throw std::runtime_error(QStringLiteral("无法导入传真文件 %1：%2").arg(source, why).toStdString());
}

} // namespace

std::optional<DesktopFaxRequest> faxRequestFromArguments(const QStringList &arguments, const QString &folder)
{
    std::optional<DesktopFaxRequest> request;
    const auto absolute = [&folder](const QString &a) {
        const QUrl url(a);
        if (url.isLocalFile())
            return url.toLocalFile();
        return QDir(folder).absoluteFilePath(a);
    };
    QString to;
    bool hasTo = false;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--send-fax") && i + 1 < arguments.size()) {
            request = DesktopFaxRequest{absolute(arguments[++i]), true, {}};
        } else if (a == QLatin1String("--receive-fax")) {
            request = DesktopFaxRequest{{}, false, {}, true};
        } else if (a == QLatin1String("--to") && i + 1 < arguments.size()) {
            to = arguments[++i];
            hasTo = true;
        } else if (a == QLatin1String("--home") || a == QLatin1String("--dial")) {
            ++i;
        } else if (a.startsWith(QLatin1Char('-')) ||
                   a.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive)) {
            // an option of ours or of Qt, or a number
        } else {
            request = DesktopFaxRequest{absolute(a), false, {}};
        }
    }
    if (request && request->send) {
        request->to = to;
        if (!hasTo)
            request->send = false; // nothing to send to: only show it
    }
    return request;
}

int faxBoxOf(const QString &relativePath)
{
    const QString folder = files::canonicalPath(QFileInfo(relativePath).path());
    if (folder == QLatin1String(files::kSendBoxFolder))
        return fax::ui::fbUnsent;
    if (folder == QLatin1String(files::kSentBoxFolder))
        return fax::ui::fbSent;
    if (folder == QLatin1String(files::kFaxFolder))
        return fax::ui::fbReceived;
    return -1;
}

void openDesktopFax(Tmainfrm &main, fax::ui::Tfaxmainfrm &workspace, const DesktopFaxRequest &request)
{
    if (request.receive) {
        if (!workspace.isVisible())
            main.ToolButton16Click();
        workspace.raise();
        workspace.activateWindow();
        if (workspace.ToolButton10->isEnabled())
            workspace.ToolButton10Click();
        return;
    }
    const QString source = request.file;
    if (!QFileInfo(source).isFile())
        cannotImport(source, QStringLiteral("文件不存在"));
    // Inside the home folder the file keeps its place and its box.
    QString path = QDir::current().relativeFilePath(QFileInfo(source).absoluteFilePath());
    int box = path.startsWith(QLatin1String("..")) ? -1 : faxBoxOf(path);
    if (box < 0)
        path = source;
    if (isTiff(source)) {
        const QString target = freeNameInUnsentBox(source);
        try {
            fax::tiffToFax(source, target);
        } catch (const std::exception &e) {
            QFile::remove(target);
            cannotImport(source, QString::fromUtf8(e.what()));
        }
        path = target;
        box = fax::ui::fbUnsent;
    } else if (request.send && box < 0) {
        // What is sent from outside is kept in the boxes, as the sent record of it.
        const QString target = freeNameInUnsentBox(source);
        if (!QFile::copy(source, target))
            cannotImport(source, QStringLiteral("不能复制到 %1").arg(target));
        path = target;
        box = fax::ui::fbUnsent;
    }

    if (!workspace.isVisible())
        main.ToolButton16Click();
    workspace.raise();
    workspace.activateWindow();
    if (box >= 0) {
        workspace.SelectBox(box);
        workspace.ComboBox1Click();
        const auto items = workspace.ListBox1->findItems(QFileInfo(path).fileName(), Qt::MatchExactly);
        if (!items.isEmpty())
            workspace.ListBox1->setCurrentItem(items.first());
    }
    workspace.CloseFaxPage();
    workspace.ShowFaxFile(path);
    if (!request.send || workspace.FaxViewer1->FileName().isEmpty())
        return;
    workspace.SendClick();
    if (fax::ui::Tfaxsendfrm *send = workspace.faxsendfrm()) {
        send->Edit1->setText(request.to);
        send->Button1->click();
    }
}

} // namespace tollvane::app
