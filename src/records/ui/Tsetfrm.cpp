#include "records/ui/Tsetfrm.h"

#include "line/voice/TApdTapiDevice.h"
#include "platform/ErrorReport.h"
#include "platform/ProfileFile.h"
#include "platform/SettingsKeys.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/WindowDecorations.h"
#include "platform/ui/WindowPlacement.h"
#include "records/SettingsValues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

namespace tollvane::records {
namespace {
QString flag(const QCheckBox *box)
{
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
}

// A modal run for a window that may not be a dialog: until it is hidden.
void runModally(QWidget *window)
{
    if (auto *dialog = qobject_cast<QDialog *>(window)) {
        dialog->exec();
        return;
    }
    struct Watch : QObject {
        QEventLoop loop;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Hide || e->type() == QEvent::Destroy)
                loop.quit();
            return false;
        }
    } watch;
    window->installEventFilter(&watch);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    if (window->isVisible())
        watch.loop.exec();
    window->removeEventFilter(&watch);
}
} // namespace

Tsetfrm::Tsetfrm(QWidget *parent, const QString &settingsPath)
    // A fixed frame with a title but no system menu, so no close box.
    : QDialog(parent,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      m_settingsPath(settingsPath)
{
    setObjectName(QStringLiteral("setfrm"));
    setWindowTitle(QStringLiteral("参数设置"));
    setModal(true);

    // Only its list of line names is used: it opens no line.
    m_device = std::make_unique<line::TApdTapiDevice>(nullptr);
    ApdTapiDevice1 = m_device.get();
    ApdTapiDevice1->AnswerOnRing = 0;
    ApdTapiDevice1->ShowTapiDevices = true;
    ApdTapiDevice1->ShowPorts = false;

    ComboBox1 = new QComboBox(this);
    ComboBox1->setEditable(false);
    Edit2 = new QLineEdit(this);
    Edit2->setReadOnly(true);
    Button3 = new QPushButton(QStringLiteral("…"), this);
    Button3->setFixedWidth(28);
    Edit1 = new QLineEdit(this);
    CheckBox2 = new QCheckBox(QStringLiteral("声卡扩音"), this);
    CheckBox4 = new QCheckBox(QStringLiteral("外线加拨号码："), this);
    edit3 = new QLineEdit(this);
    CheckBox5 = new QCheckBox(QStringLiteral("过滤静音（电话信号弱，录音时选用）"), this);
    Button1 = new QPushButton(QStringLiteral("保存"), this);
    Button4 = new QPushButton(QStringLiteral("音乐"), this);
    Button2 = new QPushButton(QStringLiteral("返回"), this);
    const struct {
        QWidget *w;
        const char *name;
    } names[] = {{ComboBox1, "ComboBox1"}, {Edit2, "Edit2"},         {Button3, "Button3"},
                 {Edit1, "Edit1"},         {CheckBox2, "CheckBox2"}, {CheckBox4, "CheckBox4"},
                 {edit3, "edit3"},         {CheckBox5, "CheckBox5"}, {Button1, "Button1"},
                 {Button4, "Button4"},     {Button2, "Button2"}};
    for (const auto &n : names)
        n.w->setObjectName(QString::fromLatin1(n.name));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("选择所用MODEM："), this), 0, 0);
    grid->addWidget(ComboBox1, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("选择播放语音："), this), 1, 0);
    grid->addWidget(Edit2, 1, 1);
    grid->addWidget(Button3, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("自动应答响铃次数："), this), 2, 0);
    grid->addWidget(Edit1, 2, 1, 1, 2);
    grid->addWidget(CheckBox2, 3, 0, 1, 3);
    grid->addWidget(CheckBox4, 4, 0);
    grid->addWidget(edit3, 4, 1, 1, 2);
    grid->addWidget(CheckBox5, 5, 0, 1, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button4);
    buttons->addWidget(Button2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, [this] { guarded([this] { Button1Click(); }); });
    connect(Button3, &QPushButton::clicked, this, [this] { guarded([this] { Button3Click(); }); });
    connect(Button4, &QPushButton::clicked, this, [this] { guarded([this] { Button4Click(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { guarded([this] { Button2Click(); }); });
    // A change of state made while loading counts as a click, as a user's click does.
    connect(CheckBox5, &QCheckBox::toggled, this, [this] { guarded([this] { CheckBox5Click(); }); });

    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));
    tollvane::ui::centreOnFirstShow(this, parent);
    tollvane::ui::showTitleBarOnly(this);
}

Tsetfrm::~Tsetfrm() = default;

QFileDialog *Tsetfrm::OpenDialog1()
{
    if (!m_openDialog) {
        m_openDialog =
            new QFileDialog(this, QString(), QString(), QStringLiteral("MODEM语音（*.WAV） (*.wav)"));
        m_openDialog->setObjectName(QStringLiteral("OpenDialog1"));
        m_openDialog->setFileMode(QFileDialog::ExistingFile);
        m_openDialog->setAcceptMode(QFileDialog::AcceptOpen);
        tollvane::ui::prepareFileDialog(m_openDialog);
    }
    return m_openDialog;
}

void Tsetfrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        guarded([this] { FormShow(); });
}

void Tsetfrm::FormShow()
{
    ComboBox1->clear();
    ComboBox1->addItems(ApdTapiDevice1->DeviceList());
    ComboBox1->setCurrentIndex(ComboBox1->count() > 0 ? 0 : -1);

    using namespace settings;
    const ProfileFile ini(m_settingsPath);
    // In this order: a flag that does not convert stops here, the later controls keep
    // what they showed.
    CheckBox2->setChecked(settingToBoolean(ini.readString(kModem, kVcast, kVcastDefault)));
    CheckBox4->setChecked(settingToBoolean(ini.readString(kModem, kOutPre, kOutPreDefault)));
    CheckBox5->setChecked(settingToBoolean(ini.readString(kModem, kSpass, kSpassDefault)));
    Edit1->setText(ini.readString(kModem, kRingNum, kRingNumDefault));
    Edit2->setText(ini.readString(kModem, kWaveFile, kWaveFileDefault));
    edit3->setText(ini.readString(kModem, kPreNum, kPreNumDefault));
    // Exact text only; a line that is gone leaves the list without a selection.
    ComboBox1->setCurrentIndex(ComboBox1->findText(ini.readString(kModem, kName, kNameDefault),
                                                   Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void Tsetfrm::Button1Click()
{
    using namespace settings;
    ProfileFile ini(m_settingsPath);
    ini.writeString(kModem, kName, ComboBox1->currentText().trimmed());
    ini.writeString(kModem, kRingNum, Edit1->text().trimmed());
    ini.writeString(kModem, kWaveFile, Edit2->text().trimmed());
    ini.writeString(kModem, kSettle, QStringLiteral("1"));
    ini.writeString(kModem, kPreNum, edit3->text().trimmed());
    ini.writeString(kModem, kVcast, flag(CheckBox2));
    ini.writeString(kModem, kOutPre, flag(CheckBox4));
    ini.writeString(kModem, kSpass, flag(CheckBox5));
}

void Tsetfrm::Button3Click()
{
    // The dialog keeps its last choice: after a cancel the box gets the file chosen at
    // an earlier opening, or stays as it is when none was ever chosen.
    QString chosen;
    if (m_chooser) {
        chosen = m_chooser();
    } else if (OpenDialog1()->exec() == QDialog::Accepted) {
        const QStringList files = OpenDialog1()->selectedFiles();
        if (!files.isEmpty())
            chosen = files.first();
    }
    if (!chosen.isEmpty())
        m_lastGreeting = QFileInfo(chosen).absoluteFilePath();
    if (!m_lastGreeting.isEmpty())
        Edit2->setText(m_lastGreeting);
}

void Tsetfrm::Button4Click()
{
    if (m_musicList)
        runModally(m_musicList);
    close();
}

void Tsetfrm::Button2Click()
{
    close();
}

void Tsetfrm::CheckBox5Click()
{
    emit silenceFilterChanged(CheckBox5->isChecked());
}

} // namespace tollvane::records
