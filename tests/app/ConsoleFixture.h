#pragma once

// A main window answering and dialling on a scripted line, with the call console's
// timers shortened so that a whole call runs in well under a second of waiting (the
// hang-up routine's own one-second pause excepted).
#include "app/AppFixture.h"
#include "app/MainWindow.h"
#include "line/analysis/Signals.h" // tests/line/analysis
#include "line/service/LineTypes.h"
#include "line/voice/TApdTapiDevice.h"
#include "platform/MessagePump.h"
#include "platform/ProfileFile.h"
#include "platform/SettingsKeys.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

#include <cstdint>
#include <vector>

namespace tollvane::testing {

// A PCM wave file in the line format: 8000/s, mono, 16 bits, 18-byte format chunk.
inline void writeLineWave(const QString &path, const std::vector<std::int16_t> &samples)
{
    QByteArray data;
    QDataStream out(&data, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    const quint32 dataBytes = quint32(samples.size() * 2);
    out.writeRawData("RIFF", 4);
    out << quint32(4 + 8 + 18 + 8 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(18) << quint16(1) << quint16(1) << quint32(8000) << quint32(16000) << quint16(2)
        << quint16(16) << quint16(0);
    out.writeRawData("data", 4);
    out << dataBytes;
    for (std::int16_t s : samples)
        out << s;
    WorkFolder::write(path, data);
}

namespace sig = line::test;

// `n` seconds of a signal of the analysis tests.
inline std::vector<std::int16_t> seconds(int n, const sig::Signal &signal)
{
    return sig::render(n, signal);
}
// The busy tone a real exchange sends once the other side has hung up.
inline sig::Signal busyTone()
{
    return sig::cadence(450, 16000, 0.35, 0.35, 0);
}
// Ringback: one second on, four off.
inline sig::Signal ringback(double start = 0)
{
    return sig::cadence(450, 16000, 1.0, 4.0, start);
}

class ConsoleTest : public MainWindowTest {
protected:
    static constexpr std::uint32_t kVoiceAndData =
        line::MediaMode::AutomatedVoice | line::MediaMode::DataModem;

    // Settings of a machine set up to answer on the first ring with a short greeting.
    void writeSettings(int rings = 1, const QString &greeting = QStringLiteral("greet.wav"))
    {
        using namespace settings;
        ProfileFile ini(kFileName);
        ini.writeString(kModem, kSettle, QStringLiteral("1"));
        ini.writeString(kModem, kName, QStringLiteral("Scripted Line 1"));
        ini.writeString(kModem, kRingNum, QString::number(rings));
        ini.writeString(kModem, kWaveFile, greeting);
        ini.writeString(kModem, kSpass, QStringLiteral("0"));
    }

    app::Tmainfrm &startConsole(int rings = 1)
    {
        writeLineWave(QStringLiteral("greet.wav"), std::vector<std::int16_t>(1600, 1000)); // 0.2 s
        writeSettings(rings);
        app::Tmainfrm &w = showMain();
        w.Timer1->setInterval(20);
        w.Timer3->setInterval(30);
        settle();
        return w;
    }

    line::testing::ScriptedProvider &line() { return *m_lines.provider; }

    // An incoming call rung until it is answered, optionally with caller ID.
    line::ProviderCallId callIn(const QString &number = {}, int rings = 1)
    {
        const auto call = line().offerCall(0, kVoiceAndData);
        settle(10);
        if (!number.isEmpty())
            line().sendCallerId(call, line::CallerIdFlag::Address, number);
        line().ring(call, rings);
        return call;
    }

    bool waitStatus(const QString &text, std::uint32_t ms = 5000)
    {
        return waitUntil([&] { return m_main->status() == text; }, ms);
    }
    bool waitFor(const std::function<bool()> &cond, std::uint32_t ms = 5000) { return waitUntil(cond, ms); }
    bool waitWave(line::TWaveState state, std::uint32_t ms = 5000)
    {
        return waitUntil([&] { return m_main->ApdTapiDevice1->WaveState == state; }, ms);
    }
    // Back at "呼叫等待中……" with the line armed again.
    bool waitRearmed(std::uint32_t ms = 8000)
    {
        return waitUntil(
            [&] {
                return m_main->CallMode == app::cmWaiting &&
                       m_main->status() == QStringLiteral("呼叫等待中……") &&
                       m_main->ApdTapiDevice1->WaitingForCall && line().lineOpen(0);
            },
            ms);
    }

    static QStringList recordings(const QString &mask)
    {
        return QDir(QStringLiteral("wavers")).entryList({mask}, QDir::Files);
    }
};

} // namespace tollvane::testing
