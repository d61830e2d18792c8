#include "voiceconv/ui/TPcmcovfrm.h"

#include "platform/ErrorReport.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/WindowPlacement.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

namespace tollvane::voiceconv {

TPcmcovfrm::TPcmcovfrm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Pcmcovfrm"));
    setWindowTitle(QStringLiteral("语音格式转换"));
    setModal(true);

    Edit1 = new QLineEdit(this);
    Edit2 = new QLineEdit(this);
    Button2 = new QPushButton(QStringLiteral(":"), this);
    Button3 = new QPushButton(QStringLiteral(":"), this);
    Button4 = new QPushButton(QStringLiteral("转换"), this);
    Button5 = new QPushButton(QStringLiteral("退出"), this);
    for (QPushButton *small : {Button2, Button3})
        small->setFixedWidth(28);
    m_progress = new QProgressBar(this);
    m_progress->setRange(0, 100);
    m_progress->setVisible(false);


    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("源 文 件"), this), 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(Button2, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("目标文件"), this), 1, 0);
    grid->addWidget(Edit2, 1, 1);
    grid->addWidget(Button3, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_progress, 1);
    buttons->addStretch();
    buttons->addWidget(Button4);
    buttons->addWidget(Button5);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    resize(420, 130);
    tollvane::ui::centreOnFirstShow(this, parent);

    setTabOrder(Edit1, Button2);
    setTabOrder(Button2, Edit2);
    setTabOrder(Edit2, Button3);
    setTabOrder(Button3, Button4);
    setTabOrder(Button4, Button5);

    showMessage = [this](MessageKind kind, const QString &text) {
        switch (kind) {
        case MessageKind::Plain:
            QMessageBox::warning(this, windowTitle(), text);
            break;
        case MessageKind::Information:
            QMessageBox::information(this, windowTitle(), text);
            break;
        case MessageKind::Error:
            QMessageBox::critical(this, windowTitle(), text);
            break;
        }
    };

    connect(Button2, &QPushButton::clicked, this, [this] { guarded([this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { guarded([this] { Button3Click(); }); });
    connect(Button4, &QPushButton::clicked, this, [this] { guarded([this] { Button4Click(); }); });
    connect(Button5, &QPushButton::clicked, this, [this] { guarded([this] { Button5Click(); }); });
}

QString TPcmcovfrm::chooseWith(QFileDialog *dialog, QString &last)
{
    if (!last.isEmpty())
        dialog->selectFile(last);
    if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        last = dialog->selectedFiles().constFirst();
    // A cancelled dialog still gives the name chosen at its previous opening.
    return last;
}

void TPcmcovfrm::Button2Click()
{
    Edit1->clear();
    const QString name = chooseWith(waveopendlg(), m_lastSource);
    if (!name.isEmpty())
        Edit1->setText(name);
}

void TPcmcovfrm::Button3Click()
{
    Edit2->clear();
    const QString name = chooseWith(savedlg(), m_lastTarget);
    if (!name.isEmpty())
        Edit2->setText(name);
}

void TPcmcovfrm::Button4Click()
{
    // Window messages run between blocks; a second click must not start another
    // conversion on the same wave object.
    if (m_converting)
        return;
    if (Edit1->text().isEmpty() || Edit2->text().isEmpty()) {
        showMessage(MessageKind::Plain, QStringLiteral("未指定转换文件或保存路径！"));
        return;
    }
    const WaveFormatRecord format = LineVoiceFormat();
    TMMWave &wave = MMWaveFile1.Wave();
    wave.close();
    try {
        wave.open(Edit1->text());
    } catch (const EMMWaveError &e) {
        reportError(e.text());
        return;
    }

    m_converting = true;
    Button4->setEnabled(false);
    m_progress->setValue(0);
    m_progress->setVisible(true);
    ConversionHooks h = hooks;
    h.afterBlock = [this](std::int64_t done, std::int64_t total) {
        m_progress->setValue(total > 0 ? static_cast<int>(done * 100 / total) : 100);
        QCoreApplication::processEvents();
    };
    // The boxes stay editable while blocks run; the outcome is judged on the path converted.
    const QString target = Edit2->text();
    bool raised = false;
    try {
        wave.ConvertWaveFile(target, &format, MMWaveFile1.InputBufferSize(), h);
    } catch (const EMMWaveError &) {
        raised = true;
    }
    wave.close();
    m_converting = false;
    Button4->setEnabled(true);
    m_progress->setVisible(false);

    if (raised)
        showMessage(MessageKind::Error, QStringLiteral("转换错误!"));
    else if (QFileInfo::exists(target))
        showMessage(MessageKind::Information, QStringLiteral("转换成功!"));
    else
        showMessage(MessageKind::Information, QStringLiteral("转换错误!"));
    Edit1->clear();
    Edit2->clear();
}

void TPcmcovfrm::Button5Click() { close(); }

// File dialogs are costly to build and most starts never open one: each is made at its
// first use and kept, so it remembers its last file name.
QFileDialog *TPcmcovfrm::waveopendlg()
{
    if (!m_waveopendlg) {
        m_waveopendlg = new QFileDialog(this, QStringLiteral("选择要转换的WAV文件"), QString(),
                                        QStringLiteral("Wave-Files(*.wav)"));
        m_waveopendlg->setFileMode(QFileDialog::ExistingFile);
        m_waveopendlg->setAcceptMode(QFileDialog::AcceptOpen);
        tollvane::ui::prepareFileDialog(m_waveopendlg);
    }
    return m_waveopendlg;
}

QFileDialog *TPcmcovfrm::savedlg()
{
    if (!m_savedlg) {
        m_savedlg =
            new QFileDialog(this, QStringLiteral("指定保存路径："), QString(), QStringLiteral("WAV文件(*.wav)"));
        m_savedlg->setAcceptMode(QFileDialog::AcceptSave);
        m_savedlg->setDefaultSuffix(QStringLiteral("wav"));
        tollvane::ui::prepareFileDialog(m_savedlg);
    }
    return m_savedlg;
}

} // namespace tollvane::voiceconv
