// The boxes and their list, rename and delete, viewing, zoom, turns and printing.
#include "fax/ui/Tfaxmainfrm.h"

#include "fax/ui/TApdFaxPrinter.h"
#include "fax/ui/TApdFaxViewer.h"
#include "fax/ui/Tfaxsendfrm.h"
#include "platform/ErrorReport.h"
#include "platform/FileUtil.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>

namespace tollvane::fax::ui {

namespace {
constexpr int kZoomSteps[6] = {25, 50, 75, 100, 200, 400};

// A new name typed for a fax page must stay a name in its box: anything that would
// reach another folder, or that the desktop could not show, is refused.
bool isPlainName(const QString &name)
{
    if (name == QLatin1String(".") || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    return true;
}
} // namespace

QString Tfaxmainfrm::BoxFolder(int index)
{
    switch (index) {
    case fbUnsent:
        return QStringLiteral("%1/").arg(QLatin1String(files::kSendBoxFolder));
    case fbSent:
        return QStringLiteral("%1/").arg(QLatin1String(files::kSentBoxFolder));
    default:
        return QStringLiteral("%1/").arg(QLatin1String(files::kFaxFolder));
    }
}

QString Tfaxmainfrm::BoxFolder() const
{
    return BoxFolder(ComboBox1->currentIndex());
}

void Tfaxmainfrm::SelectBox(int index)
{
    const QSignalBlocker quiet(ComboBox1);
    ComboBox1->setCurrentIndex(index);
}

void Tfaxmainfrm::ComboBox1Click()
{
    // Names only, in the order the file system keeps them; a folder whose name fits the
    // mask is listed as well, as the platform's search lists any entry.
    const QStringList names =
        files::listMatching(BoxFolder(), QStringLiteral("*.FAX"), files::Entries::FilesAndFolders);
    ListBox1->setUpdatesEnabled(false);
    ListBox1->clear();
    ListBox1->addItems(names);
    ListBox1->setUpdatesEnabled(true);
    emit listRefreshed();
}

void Tfaxmainfrm::ComboBox1Change()
{
    CloseFaxPage();
}

void Tfaxmainfrm::CloseFaxPage()
{
    FaxViewer1->SetFileName(QString());
    setStatus(QStringLiteral(" 未载入传真文件页"));
    FaxViewer1->viewport()->update();
}

void Tfaxmainfrm::ShowFaxFile(const QString &path)
{
    FaxViewer1->BeginViewUpdate();
    FaxViewer1->SetScaling(false);
    FaxViewer1->SetHorizMult(1);
    FaxViewer1->SetHorizDiv(1);
    FaxViewer1->SetVertMult(1);
    FaxViewer1->SetVertDiv(1);
    bool opened = false;
    try {
        FaxViewer1->SetFileName(path);
        checkZoomItem(100);
        ZoomPercent = 100;
        setStatus(QStringLiteral("  查看页 1 到 %1 传真文件: %2")
                      .arg(FaxViewer1->PageTotal())
                      .arg(QFileInfo(path).fileName()));
        opened = true;
    } catch (const std::exception &) {
    }
    FaxViewer1->EndViewUpdate();
    if (!opened) {
        CloseFaxPage();
        QMessageBox::critical(this, windowTitle(), QStringLiteral("打开文件时出错 ") + path);
    }
}

void Tfaxmainfrm::openListEntry(int row)
{
    CloseFaxPage();
    ShowFaxFile(BoxFolder() + ListBox1->item(row)->text());
}

void Tfaxmainfrm::ListBox1Click()
{
    const int row = ListBox1->currentRow();
    if (row >= 0)
        openListEntry(row);
}

void Tfaxmainfrm::ListBox1KeyChoose(int row)
{
    if (row < 0 || row >= ListBox1->count())
        return;
    // The file already on show is not opened a second time.
    if (FaxViewer1->FileName() == BoxFolder() + ListBox1->item(row)->text())
        return;
    openListEntry(row);
}

void Tfaxmainfrm::updateListCommands()
{
    const bool selected = ListBox1->currentRow() >= 0 && ListBox1->currentItem()->isSelected();
    RenameItem->setEnabled(selected);
    DeleteItem->setEnabled(selected);
}

void Tfaxmainfrm::ListBox1ContextMenu(const QPoint &globalPos)
{
    updateListCommands();
    PopupMenu3->popup(globalPos);
}

void Tfaxmainfrm::RenameClick()
{
    const int row = ListBox1->currentRow();
    if (row < 0)
        return;
    const QString folder = BoxFolder();
    const QString old = ListBox1->item(row)->text();
    QInputDialog ask(this);
    ask.setObjectName(QStringLiteral("renameDialog"));
    ask.setWindowTitle(QStringLiteral("传真文件更名："));
    ask.setLabelText(QStringLiteral("请输入传真页新名（不加后缀）："));
    ask.setTextValue(QString());
    if (ask.exec() != QDialog::Accepted)
        return;
    const QString answer = ask.textValue();
    if (answer.isEmpty())
        return;
    if (!isPlainName(answer)) {
        QMessageBox::warning(
            this, QStringLiteral("传真文件更名："),
            QStringLiteral("“%1”不能作传真页名：名字里不能有“/”、“\\”、“..”或控制字符。").arg(answer));
        return;
    }
    // A name already taken, or a file gone meanwhile: QFile leaves both as they are.
    QFile::rename(folder + old, folder + answer + QStringLiteral(".fax"));
    CloseFaxPage();
    ComboBox1Click();
    if (row < ListBox1->count()) {
        ListBox1->setCurrentRow(row);
        openListEntry(row);
    }
}

void Tfaxmainfrm::DeleteClick()
{
    const int row = ListBox1->currentRow();
    if (row < 0)
        return;
    QFile::remove(BoxFolder() + ListBox1->item(row)->text());
    CloseFaxPage();
    ComboBox1Click();
}

void Tfaxmainfrm::checkZoomItem(int percent)
{
    for (int i = 0; i < 6; ++i)
        zoomItems[i]->setChecked(kZoomSteps[i] == percent);
}

void Tfaxmainfrm::SetZoom(int percent)
{
    if (percent == ZoomPercent)
        return;
    ZoomPercent = percent;
    if (percent == 100) {
        FaxViewer1->SetScaling(false);
    } else {
        FaxViewer1->BeginViewUpdate();
        FaxViewer1->SetScaling(true);
        FaxViewer1->SetHorizMult(percent);
        FaxViewer1->SetHorizDiv(100);
        FaxViewer1->SetVertMult(percent);
        FaxViewer1->SetVertDiv(100);
        FaxViewer1->EndViewUpdate();
    }
    checkZoomItem(percent);
}

void Tfaxmainfrm::ToolButton1Click()
{
    const int v = ZoomPercent + 25 - ZoomPercent % 25;
    if (v <= 400)
        SetZoom(v);
    else
        Beep();
}

void Tfaxmainfrm::ToolButton2Click()
{
    const int v = ZoomPercent - 25 + ZoomPercent % 25;
    if (v > 24)
        SetZoom(v);
    else
        Beep();
}

void Tfaxmainfrm::RotateClick(int quarterTurns)
{
    FaxViewer1->RotateTo(quarterTurns);
    for (int i = 0; i < 4; ++i)
        rotateItems[i]->setChecked(i == quarterTurns);
}

void Tfaxmainfrm::ToolButton12Click()
{
    if (FaxViewer1->CurrentPageNo() > 1)
        FaxViewer1->SetCurrentPageNo(FaxViewer1->CurrentPageNo() - 1);
}

void Tfaxmainfrm::ToolButton13Click()
{
    if (FaxViewer1->CurrentPageNo() < FaxViewer1->PageTotal())
        FaxViewer1->SetCurrentPageNo(FaxViewer1->CurrentPageNo() + 1);
}

void Tfaxmainfrm::ToolButton14Click()
{
    CloseFaxPage();
}

void Tfaxmainfrm::FaxViewer1PageChange()
{
    if (!FaxViewer1->FileName().isEmpty())
        setStatus(QStringLiteral("  查看页 %1 总 %2 传真文件 %3")
                      .arg(FaxViewer1->CurrentPageNo())
                      .arg(FaxViewer1->PageTotal())
                      .arg(FaxViewer1->FileName()));
    else
        setStatus(QStringLiteral("  无浏览文件"));
}

void Tfaxmainfrm::FaxViewer1ViewerError()
{
    setStatus(QStringLiteral("传真浏览页发生错误……"));
}

void Tfaxmainfrm::FaxViewer1ContextMenu(const QPoint &globalPos)
{
    SendItem->setEnabled(!FaxViewer1->FileName().isEmpty());
    PopupMenu2->popup(globalPos);
}

void Tfaxmainfrm::SelectAllClick()
{
    FaxViewer1->SelectWholePage();
}

void Tfaxmainfrm::CopyClick()
{
    FaxViewer1->CopySelection();
}

void Tfaxmainfrm::ToolButton17Click()
{
    if (m_converterWindow) {
        m_converterWindow->show();
        m_converterWindow->raise();
        m_converterWindow->activateWindow();
    }
}

void Tfaxmainfrm::ToolButton18Click()
{
    if (m_designerWindow) {
        m_designerWindow->show();
        m_designerWindow->raise();
        m_designerWindow->activateWindow();
    }
}

void Tfaxmainfrm::ToolButton5Click()
{
    // The dialog offers the shown file's pages; the choice is kept for the next print.
    if (!FaxViewer1->FileName().isEmpty())
        ApdFaxPrinter1->SetFileName(FaxViewer1->FileName());
    ApdFaxPrinter1->ShowPrintSetup(this);
}

void Tfaxmainfrm::ToolButton6Click()
{
    if (FaxViewer1->FileName().isEmpty())
        return;
    ApdFaxPrinter1->SetFileName(FaxViewer1->FileName());
    ApdFaxPrinter1->PrintFile();
}

} // namespace tollvane::fax::ui
