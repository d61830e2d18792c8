// A small answering program for tollvane-phone's tests: it opens the simulated line
// through the telephony service with owner privilege, as the line device does, answers
// incoming calls, can dial out and key digits into the call, and prints what the
// service tells it as one JSON object per line. It runs in the folder given by --home,
// where the simulated exchange opens its control socket.
#include "line/service/ProviderRegistry.h"
#include "line/service/TelephonyService.h"
#include "line/service/WaveDevice.h"
#include "line/sim/SimDsp.h"
#include "line/sim/SimProvider.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>

#include <unistd.h>

using namespace tollvane::line;

namespace {

void print(const QJsonObject &o)
{
    const QByteArray b = QJsonDocument(o).toJson(QJsonDocument::Compact);
    std::printf("%s\n", b.constData());
    std::fflush(stdout);
}

struct Options {
    int answerOnRing = 2;
    QString dial;
    QString keys;            // keyed in band once connected
    double hangupAfter = -1; // seconds after connecting
};

class Harness : public QObject {
public:
    explicit Harness(Options o) : m_options(std::move(o)) {}

    bool start()
    {
        TelephonyService &s = TelephonyService::instance();
        std::uint32_t devices = 0;
        if (s.initialize([this](const LineMessage &m) { onMessage(m); }, QStringLiteral("sim_harness"),
                         &m_app, &devices) != 0 ||
            devices == 0)
            return false;
        std::uint32_t version = 0, ext = 0;
        s.negotiateApiVersion(m_app, 0, kApiVersion, kApiVersion, &version, &ext);
        LineDevCaps caps;
        s.getDevCaps(m_app, 0, version, ext, &caps);
        const std::uint32_t privilege = m_options.dial.isEmpty() ? Privilege::Owner : Privilege::None;
        if (s.open(m_app, 0, &m_line, version, ext, 0, privilege, MediaMode::AutomatedVoice) != 0)
            return false;
        s.setStatusMessages(m_line, LineDevStateBit::All, kAllAddressStates);
        print({{"harness", "ready"}, {"line", caps.lineName}});
        if (!m_options.dial.isEmpty()) {
            // Dial when the test says so on stdin: by then it has set up the far end.
            m_stdin = std::make_unique<QSocketNotifier>(0, QSocketNotifier::Read);
            connect(m_stdin.get(), &QSocketNotifier::activated, this, [this] {
                char buffer[64];
                if (::read(0, buffer, sizeof buffer) <= 0) {
                    m_stdin->setEnabled(false);
                    return;
                }
                dial();
            });
        }
        return true;
    }

private:
    void dial()
    {
        CallParams params;
        const LineResult r =
            TelephonyService::instance().makeCall(m_line, &m_call, m_options.dial, 0, &params);
        print({{"harness", "dial"}, {"result", r}});
    }

    void onMessage(const LineMessage &m)
    {
        TelephonyService &s = TelephonyService::instance();
        switch (m.kind) {
        case LineMessageKind::CallState:
            print({{"msg", "callstate"}, {"state", qint64(m.param1)}, {"mode", qint64(m.param2)}});
            if (m.param1 == CallStateBit::Offering) {
                m_call = m.device;
                s.accept(m_call);
            } else if (m.param1 == CallStateBit::Connected) {
                s.monitorDigits(m_call, DigitMode::Dtmf);
                connected();
            } else if (m.param1 == CallStateBit::Disconnected) {
                s.drop(m_call);
            } else if (m.param1 == CallStateBit::Idle) {
                s.deallocateCall(m_call);
                m_call = 0;
                m_answering = false;
                print({{"harness", "idle"}});
            }
            break;
        case LineMessageKind::LineDevState:
            if (m.param1 == LineDevStateBit::Ringing) {
                print({{"msg", "ring"}, {"count", qint64(m.param3)}});
                if (m_call && int(m.param3) >= m_options.answerOnRing && !m_answering) {
                    m_answering = true;
                    s.answer(m_call);
                }
            }
            break;
        case LineMessageKind::CallInfo: {
            CallInfo info;
            s.getCallInfo(m.device, &info);
            print({{"msg", "callinfo"},
                   {"changed", qint64(m.param1)},
                   {"flags", qint64(info.callerIdFlags)},
                   {"number", info.callerIdNumber},
                   {"name", info.callerIdName},
                   {"media", qint64(info.mediaMode)}});
            break;
        }
        case LineMessageKind::MonitorDigits:
            print({{"msg", "digit"}, {"digit", QString(QChar(char(m.param1 & 0xFF)))}});
            break;
        default:
            break;
        }
    }

    void connected()
    {
        if (!m_options.keys.isEmpty()) {
            std::int32_t id = 0;
            if (TelephonyService::instance().getId(m_call, QStringLiteral("wave/out"), &id) == 0) {
                // Key the digits into the call the way a program would: as audio.
                tollvane::line::sim::DtmfSender sender;
                sender.queue(m_options.keys.toStdString());
                QByteArray pcm(int(m_options.keys.size()) * 1600 * 2 + 3200, '\0');
                sender.generate(reinterpret_cast<std::int16_t *>(pcm.data()), int(pcm.size() / 2));
                m_buffer.data = pcm;
                WaveOutput::open(
                    id, WaveFormat::line(), this, [](const WaveNotice &) {}, &m_out);
                if (m_out) {
                    m_out->prepare(&m_buffer);
                    m_out->write(&m_buffer);
                }
            }
        }
        if (m_options.hangupAfter >= 0) {
            QTimer::singleShot(int(m_options.hangupAfter * 1000), this, [this] {
                print({{"harness", "hangup"}});
                if (m_out) {
                    m_out->reset();
                    m_out.reset();
                }
                TelephonyService::instance().drop(m_call);
            });
        }
    }

    Options m_options;
    LineAppHandle m_app = 0;
    LineHandle m_line = 0;
    CallHandle m_call = 0;
    bool m_answering = false;
    std::unique_ptr<WaveOutput> m_out;
    WaveBuffer m_buffer;
    std::unique_ptr<QSocketNotifier> m_stdin;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString &key = args[i];
        const QString &value = args[i + 1];
        if (key == QLatin1String("--home"))
            QDir::setCurrent(value);
        else if (key == QLatin1String("--answer-on"))
            options.answerOnRing = value.toInt();
        else if (key == QLatin1String("--dial"))
            options.dial = value;
        else if (key == QLatin1String("--keys"))
            options.keys = value;
        else if (key == QLatin1String("--hangup-after"))
            options.hangupAfter = value.toDouble();
    }
    tollvane::line::sim::registerSimProvider();
    Harness harness(options);
    if (!harness.start()) {
        std::fprintf(stderr, "sim_harness: cannot open the simulated line\n");
        return 1;
    }
    return app.exec();
}
