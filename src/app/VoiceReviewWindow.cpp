#include "app/VoiceReviewWindow.h"

#include "line/service/SoundService.h"
#include "platform/ErrorReport.h"
#include "platform/FileUtil.h"
#include "platform/ui/WindowPlacement.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QShowEvent>

namespace tollvane::app {
namespace {
const QString kFolder = QString::fromLatin1(files::kWaversFolder);
}

Tvoicefrm::Tvoicefrm(QWidget *parent, line::SoundService *sound)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_sound(sound)
{
    setObjectName(QStringLiteral("voicefrm"));
    setWindowTitle(QStringLiteral("录音回顾"));

    Label1 = new QLabel(QStringLiteral("选择录音文件:"), this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->addItems({QStringLiteral("呼出记录"), QStringLiteral("呼入记录")});
    ComboBox1->setCurrentIndex(-1);
    ListBox1 = new QListWidget(this);
    // Every entry is one file name on one line: one measured row stands for all.
    ListBox1->setUniformItemSizes(true);
    Button1 = new QPushButton(QStringLiteral("播放"), this);
    Button2 = new QPushButton(QStringLiteral("停止"), this);
    Button4 = new QPushButton(QStringLiteral("删除"), this);
    Button3 = new QPushButton(QStringLiteral("退出"), this);

    auto *grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(ComboBox1, 0, 1, 1, 3);
    grid->addWidget(ListBox1, 1, 0, 1, 4);
    grid->addWidget(Button1, 2, 0);
    grid->addWidget(Button2, 2, 1);
    grid->addWidget(Button4, 2, 2);
    grid->addWidget(Button3, 2, 3);
    setFixedSize(420, 300);

    // Above the program's windows as a window of its owner (transient for it), not
    // above every application's.
    tollvane::ui::centreOnFirstShow(this, parent);
    tollvane::ui::stayAboveOwner(this, parent);

    connect(ComboBox1, &QComboBox::activated, this, [this] { guarded([this] { ComboBox1Click(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { guarded([this] { Button2Click(); }); });
    connect(Button4, &QPushButton::clicked, this, [this] { guarded([this] { Button4Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { guarded([this] { Button3Click(); }); });
}

line::SoundService &Tvoicefrm::sound() const
{
    return m_sound ? *m_sound : line::SoundService::instance();
}

void Tvoicefrm::ComboBox1Click()
{
    ListBox1->clear();
    const int chosen = ComboBox1->currentIndex();
    if (chosen < 0)
        return;
    const QString mask = chosen == 0 ? QStringLiteral("H*.wav") : QStringLiteral("P*.wav");
    ListBox1->addItems(files::listMatching(kFolder, mask, files::Entries::FilesAndFolders));
}

void Tvoicefrm::Button1Click()
{
    const QListWidgetItem *item = ListBox1->currentItem();
    if (!item || !item->isSelected())
        return;
    // A sound already playing is replaced; a file that cannot be played stays silent.
    sound().play(QDir(kFolder).filePath(item->text()));
}

void Tvoicefrm::Button2Click()
{
    sound().play(QString());
}

void Tvoicefrm::Button4Click()
{
    QListWidgetItem *item = ListBox1->currentItem();
    if (!item || !item->isSelected())
        return;
    // No confirmation; a file that will not go is still taken off the list.
    QFile::remove(QDir(kFolder).filePath(item->text()));
    delete ListBox1->takeItem(ListBox1->row(item));
}

void Tvoicefrm::Button3Click()
{
    close();
}

} // namespace tollvane::app
