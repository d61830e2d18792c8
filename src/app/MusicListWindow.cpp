#include "app/MusicListWindow.h"

#include "platform/ErrorReport.h"
#include "platform/ProfileFile.h"
#include "platform/SettingsKeys.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/WindowPlacement.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>

namespace tollvane::app {

Tyylistfrm::Tyylistfrm(QWidget *parent, const QString &settingsPath)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_settingsPath(settingsPath)
{
    setObjectName(QStringLiteral("yylistfrm"));
    setWindowTitle(QStringLiteral("音乐列表"));

    ListView1 = new QTreeWidget(this);
    ListView1->setColumnCount(2);
    ListView1->setHeaderLabels({QStringLiteral("按键编号"), QStringLiteral("音乐文件路径")});
    ListView1->setRootIsDecorated(false);
    ListView1->setColumnWidth(0, 70);
    // Centred on the main window (the settings window that opens it sits over it).
    tollvane::ui::centreOnFirstShow(this, parent);
    ListView1->setStyleSheet(QStringLiteral("QTreeView::item { border: 1px solid #d0d0d0; }"));
    Label1 = new QLabel(QStringLiteral("按键编号："), this);
    Edit1 = new QLineEdit(this);
    Label2 = new QLabel(QStringLiteral("音乐文件："), this);
    Edit2 = new QLineEdit(this);
    Button1 = new QPushButton(QStringLiteral(".."), this);
    Button2 = new QPushButton(QStringLiteral("添加新按键"), this);
    Button3 = new QPushButton(QStringLiteral("退出并保存"), this);

    auto *grid = new QGridLayout(this);
    grid->addWidget(ListView1, 0, 0, 1, 4);
    grid->addWidget(Label1, 1, 0);
    grid->addWidget(Edit1, 1, 1, 1, 3);
    grid->addWidget(Label2, 2, 0);
    grid->addWidget(Edit2, 2, 1, 1, 2);
    grid->addWidget(Button1, 2, 3);
    grid->addWidget(Button2, 3, 1);
    grid->addWidget(Button3, 3, 2, 1, 2);
    setFixedSize(430, 320);

    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { guarded([this] { Button2Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { guarded([this] { Button3Click(); }); });
}

void Tyylistfrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    guarded([this] { FormShow(); });
}

void Tyylistfrm::FormShow()
{
    const ProfileFile ini(m_settingsPath);
    ListView1->clear();
    for (const QString &key : ini.keys(settings::kSong)) {
        auto *row = new QTreeWidgetItem(ListView1);
        row->setText(0, key);
        row->setText(1, ini.readString(settings::kSong, key, QString()));
    }
}

void Tyylistfrm::Button1Click()
{
    if (m_chooser) {
        m_lastChosen = m_chooser();
    } else {
        if (!OpenDialog1) {
            OpenDialog1 = new QFileDialog(this);
            tollvane::ui::prepareFileDialog(OpenDialog1);
            OpenDialog1->setDefaultSuffix(QStringLiteral("wav"));
            OpenDialog1->setNameFilter(QStringLiteral("语音文件（*.wav） (*.wav)"));
            OpenDialog1->setFileMode(QFileDialog::ExistingFile);
        }
        if (OpenDialog1->exec() == QDialog::Accepted && !OpenDialog1->selectedFiles().isEmpty())
            m_lastChosen = OpenDialog1->selectedFiles().constFirst();
    }
    // The dialog's file name, confirmed or not: after a cancel the one chosen before.
    Edit2->setText(m_lastChosen);
}

void Tyylistfrm::Button2Click()
{
    if (Edit1->text() == settings::kReservedSongKey || Edit2->text().isEmpty())
        return;
    auto *row = new QTreeWidgetItem(ListView1);
    row->setText(0, Edit1->text());
    row->setText(1, Edit2->text());
    Edit1->clear();
    Edit2->clear();
}

void Tyylistfrm::Button3Click()
{
    ProfileFile ini(m_settingsPath);
    ini.eraseSection(settings::kSong);
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *row = ListView1->topLevelItem(i);
        // "1" leaves a message; a row of it (put into the file by hand) is not kept. A
        // row without a key cannot be stored in the file and is left out too.
        if (row->text(0) == settings::kReservedSongKey || row->text(0).trimmed().isEmpty())
            continue;
        ini.writeString(settings::kSong, row->text(0), row->text(1));
    }
    accept();
}

} // namespace tollvane::app
