// Start-up, show and close of the main window, and its settings readers.
#include "app/MainWindow.h"

#include "app/LineStateIndicator.h"
#include "contacts/ContactGroups.h"
#include "contacts/ContactLookups.h"
#include "fax/engine/FaxEndpoint.h"
#include "line/service/TelephonyService.h"
#include "line/voice/RecordingRecovery.h"
#include "line/voice/TApdTapiDevice.h"
#include "platform/ErrorReport.h"
#include "platform/MessagePump.h"
#include "platform/ProfileFile.h"
#include "platform/SettingsKeys.h"
#include "records/SettingsValues.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QShowEvent>
#include <QTimer>
#include <QTreeWidget>

namespace tollvane::app {
namespace {
// The folders every later step expects, made in this order. A folder that cannot be
// made is not reported: the step that writes into it fails and says so.
const char *const kWorkFolders[] = {"wavers", "FAXs", "FAXs/SENDBOX", "FAXs/SENTBOX"};

using records::settingToBoolean;
using records::settingToInteger;
} // namespace

void Tmainfrm::FormCreate()
{
    QDir here;
    for (const char *folder : kWorkFolders)
        if (!here.exists(QString::fromLatin1(folder)))
            here.mkpath(QString::fromLatin1(folder));
    // A message cut short by a crash is the caller's, and cannot be asked for again:
    // keep it as a message file. The folder is listed beside the start, which a folder
    // of years of recordings would otherwise hold up.
    line::RecoverUnfinishedRecordingsLater(this);
    // Temporary page files of a fax call the last run did not finish (it was killed).
    guarded([] { fax::removeLeftoverFaxTemporaries(fax::faxTemporaryFolder(QDir::currentPath())); });

    // The group tree: the root, "所有号码", then the groups of [depart]; not expanded.
    TreeView1->clear();
    auto *root = new QTreeWidgetItem(TreeView1, QStringList{QStringLiteral("分组标签")});
    new QTreeWidgetItem(root, QStringList{contacts::kAllNumbersGroup});
    for (const QString &group : contacts::ReadContactGroups(m_settingsPath))
        new QTreeWidgetItem(root, QStringList{group});
    root->setExpanded(false);

    applyModemSettings();
}

void Tmainfrm::applyModemSettings()
{
    using namespace settings;
    const ProfileFile ini(m_settingsPath);
    // The other keys count only once the settings window has saved them.
    if (ini.readString(kModem, kSettle, kSettleDefault) != QLatin1String("1"))
        return;
    // In this order; a value that does not convert stops here with the earlier ones applied.
    SilenceFilter =
        static_cast<std::int16_t>(settingToInteger(ini.readString(kModem, kSpass, kSpassDefault)));
    ApdTapiDevice1->SetSelectedDevice(ini.readString(kModem, kName, kNameDefault));
    ApdTapiDevice1->SetSoundCardMonitor(settingToBoolean(ini.readString(kModem, kVcast, kVcastDefault)));
    ApdTapiDevice1->AnswerOnRing =
        static_cast<std::uint8_t>(settingToInteger(ini.readString(kModem, kRingNum, kRingNumDefault)));
    GreetingFile = ini.readString(kModem, kWaveFile, kWaveFileDefault);
}

void Tmainfrm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (event->spontaneous() || m_shown)
        return;
    m_shown = true;
    guarded([this] { FormShow(); });
    emit shownFirstTime();
}

void Tmainfrm::FormShow()
{
    // First: the lines' registration is shown also when the chosen line cannot be used.
    m_lineState->watch(&line::TelephonyService::instance());
    InVoiceMenu = true;
    GreetingPlays = 0;
    // Resolves and checks the chosen line; a line without voice stops here.
    ApdTapiDevice1->SetEnableVoice(true);
    ApdTapiDevice1->InterruptPlayback = true;
    VoiceEnabled = ApdTapiDevice1->EnableVoice();
    ApdTapiDevice1->AutoAnswer();
}

void Tmainfrm::closeEvent(QCloseEvent *event)
{
    guarded([this] { FormClose(); });
    QMainWindow::closeEvent(event);
    // The main form's close ends the program, also while other windows are open.
    QCoreApplication::quit();
}

void Tmainfrm::FormClose()
{
    // Each step on its own: the window closes even when the line refuses to cancel.
    guarded([this] { ApdTapiDevice1->CancelCall(); });
    ApdTapiDevice1->OnTapiFail = {};
    Timer1->stop();
}

void Tmainfrm::Delay(std::uint32_t ms)
{
    tollvane::Delay(ms);
}

QString Tmainfrm::songfile(const QString &key) const
{
    return ProfileFile(m_settingsPath).readString(settings::kSong, key, QString());
}

QString Tmainfrm::dialpre() const
{
    using namespace settings;
    const ProfileFile ini(m_settingsPath);
    if (!settingToBoolean(ini.readString(kModem, kOutPre, kOutPreDefault)))
        return QString();
    return ini.readString(kModem, kPreNum, kPreNumDefault);
}

} // namespace tollvane::app
