#include "fax/ui/TDrawForm.h"

#include "fax/design/PageGeneration.h"
#include "fax/ui/TFaxDesigner.h"
#include "fax/ui/TFaxPanel.h"
#include "platform/FileUtil.h"

#include <QApplication>
#include <QDir>
#include <QLayout>
#include <QProgressBar>

#include <climits>

namespace tollvane::fax::ui {

void TDrawForm::ToolButton5Click()
{
    // The converter services the message queue while it works; a second click on the
    // button meanwhile would write the same file from two conversions.
    if (m_generating)
        return;
    const QString answer = askFaxName(this);
    if (answer.isEmpty())
        return;
    // The unsent box of the program's folder, which is the current folder here.
    const QString target = QDir::current().absoluteFilePath(
        QStringLiteral("%1/%2.fax")
            .arg(QLatin1String(files::kSendBoxFolder), files::safeFileNamePart(answer)));
    struct Generation {
        TDrawForm &form;
        Generation(TDrawForm &f) : form(f)
        {
            form.m_generating = true;
            QApplication::setOverrideCursor(Qt::WaitCursor);
            form.GenerationMeter = new QProgressBar(form.ProgressPanel);
            form.GenerationMeter->setRange(0, 1);
            form.GenerationMeter->setValue(0);
            form.GenerationMeter->setTextVisible(false);
            form.ProgressPanel->layout()->addWidget(form.GenerationMeter);
        }
        ~Generation()
        {
            delete form.GenerationMeter;
            form.GenerationMeter = nullptr;
            QApplication::restoreOverrideCursor();
            form.m_generating = false;
        }
    } generation(*this);
    design::generateFaxPage(Designer->FaxPanel()->page(), target, FaxConverter1);
    QApplication::beep();
    setWindowTitle(QStringLiteral("已成功生成传真页！"));
}

void TDrawForm::converterStatus(const ConverterStatus &status)
{
    if (!GenerationMeter)
        return;
    if (GenerationMeter->maximum() <= 1) {
        if (status.bytesToConvert > 1)
            GenerationMeter->setMaximum(int(std::min<qint64>(status.bytesToConvert, INT_MAX)));
    } else {
        GenerationMeter->setValue(int(std::min<qint64>(status.bytesConverted, GenerationMeter->maximum())));
    }
}

} // namespace tollvane::fax::ui
