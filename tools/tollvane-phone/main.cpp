// tollvane-phone: a far end of the running program's simulated exchange. It talks to
// the program through the control socket in the program's home folder, prints one
// JSON object per line for every event, and exits 0 once its steps are done.
#include "FarFax.h"
#include "PhoneArgs.h"
#include "PtyModem.h"

#include "line/sim/ControlProtocol.h"
#include "line/sim/LineWave.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QStandardPaths>

#include <cstdio>
#include <deque>
#include <vector>

using namespace tollvane;
using tollvane::phone::Args;
using tollvane::phone::Step;

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoProgram = 3;
constexpr int kReplyTimeoutMs = 10000;
constexpr double kDefaultAnswerWait = 60.0;

const char kUsage[] =
    "usage: tollvane-phone [--home DIR] call [--from NUMBER] [--name NAME]\n"
    "                      [--cid number|blocked|out-of-area|unknown|unavailable|none]\n"
    "                      [--media voice|interactive|data|fax] [--record FILE.wav] STEP...\n"
    "       tollvane-phone [--home DIR] answer NUMBER (--after-rings N | --busy | --no-answer)\n"
    "                      [--setup-delay SECONDS] [--fax-receive FILE] [--record FILE.wav] [STEP...]\n"
    "       tollvane-phone [--home DIR] status\n"
    "       tollvane-phone [--home DIR] modem --pty PATH [--number N]\n"
    "STEP: wait-answer[:SECONDS] wait:SECONDS keys:DIGITS keys-inband:DIGITS play:FILE.wav\n"
    "      tone:HZ:SECONDS silence:SECONDS noise:LEVEL_DBM0 hangup wait-hangup[:SECONDS]\n"
    "      fax-send:FILE fax-receive:FILE\n"
    "fax-send:FILE sends a .fax page file or a TIFF, fax-receive:FILE writes .fax or .tif\n"
    "      by its extension; the far end is the calling fax machine with call, the\n"
    "      answering one with answer. --fax-receive FILE makes the answering number a fax\n"
    "      machine (--after-rings 1 unless given); --fax-id TEXT (default: our number)\n"
    "      and --no-ecm apply to both commands.\n"
    "modem: a class 1 fax modem for fax programs on a pseudo-terminal linked at PATH;\n"
    "      ATD calls our line, a call our line makes to N rings it (RING, then ATA).\n"
    "      Runs until interrupted.\n"
    "--setup-delay: seconds of silence our line hears after dialling before the\n"
    "      ringback or busy tone, as an exchange sets the call up (default 4)\n";

struct Failure {
    int code;
    QString reason;
};

void printLine(const QJsonObject &o)
{
    const QByteArray bytes = QJsonDocument(o).toJson(QJsonDocument::Compact);
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

QJsonObject own(const char *event)
{
    return {{QStringLiteral("event"), QLatin1String(event)}};
}

QString socketPathFor(QString home)
{
    if (home.isEmpty())
        home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
               QStringLiteral("/tollvane");
    return QDir(home).absoluteFilePath(QStringLiteral("tollvane.sock"));
}

class Phone {
public:
    explicit Phone(const Args &args) : m_args(args) {}

    int run()
    {
        try {
            connectToProgram();
            switch (m_args.command) {
            case Args::Command::Status:
                status();
                break;
            case Args::Command::Call:
                call();
                break;
            case Args::Command::Answer:
                answer();
                break;
            case Args::Command::Modem:
                break; // runs in its own event loop (runModem)
            }
            finish();
            return 0;
        } catch (const Failure &f) {
            finish();
            std::fprintf(stderr, "tollvane-phone: %s\n", qPrintable(f.reason));
            return f.code;
        }
    }

private:
    void connectToProgram()
    {
        const QString path = socketPathFor(m_args.home);
        m_socket.connectToServer(path);
        if (!m_socket.waitForConnected(3000))
            throw Failure{kExitNoProgram,
                          QStringLiteral("no program running (%1: %2)").arg(path, m_socket.errorString())};
    }

    // Reads one message; false when the time ran out.
    bool next(QJsonObject *out, QDeadlineTimer deadline)
    {
        for (;;) {
            const qsizetype nl = m_input.indexOf('\n');
            if (nl >= 0) {
                const QByteArray line = m_input.left(nl);
                m_input.remove(0, nl + 1);
                const QJsonDocument doc = QJsonDocument::fromJson(line);
                if (!doc.isObject())
                    throw Failure{kExitFailed, QStringLiteral("the program sent something unreadable")};
                *out = doc.object();
                return true;
            }
            if (m_socket.state() != QLocalSocket::ConnectedState && m_socket.bytesAvailable() == 0)
                throw Failure{kExitFailed, QStringLiteral("the program went away")};
            const qint64 left = deadline.remainingTime();
            if (left == 0)
                return false;
            if (!m_socket.waitForReadyRead(left < 0 ? 1000 : int(std::min<qint64>(left, 1000)))) {
                if (m_socket.state() != QLocalSocket::ConnectedState)
                    throw Failure{kExitFailed, QStringLiteral("the program went away")};
                continue;
            }
            m_input += m_socket.readAll();
        }
    }

    // Handles one event; replies go to m_replies.
    void handle(const QJsonObject &o)
    {
        if (o.contains(QLatin1String("reply"))) {
            m_replies.push_back(o);
            return;
        }
        const QString event = o.value(QLatin1String("event")).toString();
        if (event == QLatin1String("audio")) {
            const QByteArray pcm =
                QByteArray::fromBase64(o.value(QLatin1String("pcm")).toString().toLatin1());
            const auto *samples = reinterpret_cast<const std::int16_t *>(pcm.constData());
            if (!m_args.record.isEmpty())
                m_recorded.insert(m_recorded.end(), samples, samples + pcm.size() / 2);
            if (m_fax)
                answerFax(samples, int(pcm.size() / 2));
            return;
        }
        if (event == QLatin1String("answered"))
            m_answered = true;
        else if (event == QLatin1String("dialled"))
            m_dialled = true;
        else if (event == QLatin1String("hangup"))
            m_over = true;
        else if (event == QLatin1String("line-busy"))
            m_lineBusy = m_over = true;
        else if (event == QLatin1String("done"))
            m_done.push_back(o.value(QLatin1String("step")).toInt());
        printLine(o);
    }

    // Processes events until `cond` holds or the time is up (`seconds` < 0: no limit).
    template <typename Cond> bool waitUntil(Cond cond, double seconds)
    {
        QDeadlineTimer deadline =
            seconds < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(qint64(seconds * 1000));
        while (!cond()) {
            QJsonObject o;
            if (!next(&o, deadline))
                return cond();
            handle(o);
        }
        return true;
    }

    QJsonObject request(QJsonObject o)
    {
        const QString cmd = o.value(QLatin1String("cmd")).toString();
        m_socket.write(line::sim::control::encode(o));
        m_socket.flush();
        if (!waitUntil([this] { return !m_replies.empty(); }, kReplyTimeoutMs / 1000.0))
            throw Failure{kExitFailed, QStringLiteral("the program did not answer \"%1\"").arg(cmd)};
        QJsonObject reply = m_replies.front();
        m_replies.pop_front();
        if (!reply.value(QLatin1String("ok")).toBool())
            throw Failure{
                kExitFailed,
                QStringLiteral("%1 refused: %2").arg(cmd, reply.value(QLatin1String("error")).toString())};
        return reply;
    }

    void status()
    {
        QJsonObject reply = request({{QStringLiteral("cmd"), QStringLiteral("status")}});
        QJsonObject out{{QStringLiteral("lines"), reply.value(QLatin1String("lines"))},
                        {QStringLiteral("calls"), reply.value(QLatin1String("calls"))}};
        if (reply.contains(QLatin1String("app"))) // the program's own status line and call state
            out.insert(QStringLiteral("app"), reply.value(QLatin1String("app")));
        printLine(out);
    }

    void call()
    {
        QJsonObject o{{QStringLiteral("cmd"), QStringLiteral("call")},
                      {QStringLiteral("cid"), m_args.cid},
                      {QStringLiteral("media"), m_args.media},
                      {QStringLiteral("record"), !m_args.record.isEmpty()},
                      {QStringLiteral("stream"), m_args.hasFaxStep()}};
        if (!m_args.from.isEmpty())
            o.insert(QStringLiteral("from"), m_args.from);
        if (!m_args.name.isEmpty())
            o.insert(QStringLiteral("name"), m_args.name);
        request(o);
        std::size_t first = 0;
        double answerWait = kDefaultAnswerWait;
        if (!m_args.steps.empty() && m_args.steps[0].kind == Step::Kind::WaitAnswer) {
            answerWait = m_args.steps[0].seconds;
            first = 1;
        }
        waitForAnswer(answerWait);
        runSteps(first);
    }

    void answer()
    {
        QJsonObject o{{QStringLiteral("cmd"), QStringLiteral("answer")},
                      {QStringLiteral("number"), m_args.number},
                      {QStringLiteral("mode"), m_args.mode},
                      {QStringLiteral("record"), !m_args.record.isEmpty()},
                      {QStringLiteral("stream"), m_args.hasFaxStep()}};
        if (m_args.mode == QLatin1String("after-rings"))
            o.insert(QStringLiteral("rings"), m_args.rings);
        if (m_args.setupDelay >= 0)
            o.insert(QStringLiteral("setupDelay"), m_args.setupDelay);
        request(o);
        printLine(own("waiting"));
        waitUntil([this] { return m_dialled; }, -1);
        if (m_args.mode != QLatin1String("after-rings")) {
            // Busy or never answering: the call is over when our line gives up.
            waitUntil([this] { return m_over; }, -1);
            return;
        }
        std::size_t first = 0;
        double answerWait = -1;
        if (!m_args.steps.empty() && m_args.steps[0].kind == Step::Kind::WaitAnswer) {
            answerWait = m_args.steps[0].seconds;
            first = 1;
        }
        waitForAnswer(answerWait);
        runSteps(first);
    }

    void waitForAnswer(double seconds)
    {
        if (!waitUntil([this] { return m_answered || m_over; }, seconds))
            throw Failure{kExitFailed, QStringLiteral("not answered in time")};
        if (m_lineBusy)
            throw Failure{kExitFailed, QStringLiteral("our line is busy")};
        if (!m_answered)
            throw Failure{kExitFailed, QStringLiteral("hung up before the call was answered")};
    }

    void needCall(const Step &s)
    {
        if (m_over)
            throw Failure{kExitFailed, QStringLiteral("the call ended before \"%1\"").arg(s.text)};
    }

    // Sends a step that takes time and waits until the program reports it done.
    void timedStep(const Step &s, QJsonObject o)
    {
        needCall(s);
        const int step = request(o).value(QLatin1String("step")).toInt();
        if (!waitUntil(
                [&] { return m_over || std::find(m_done.begin(), m_done.end(), step) != m_done.end(); },
                -1) ||
            m_over)
            needCall(s);
    }

    void runSteps(std::size_t first)
    {
        for (std::size_t i = first; i < m_args.steps.size(); ++i) {
            const Step &s = m_args.steps[i];
            switch (s.kind) {
            case Step::Kind::WaitAnswer:
                waitForAnswer(s.seconds);
                break;
            case Step::Kind::Wait:
                waitUntil([] { return false; }, s.seconds);
                break;
            case Step::Kind::Keys:
            case Step::Kind::KeysInBand: {
                const bool inBand = s.kind == Step::Kind::KeysInBand;
                timedStep(s, {{QStringLiteral("cmd"),
                               inBand ? QStringLiteral("keys-inband") : QStringLiteral("keys")},
                              {QStringLiteral("digits"), s.argument}});
                QJsonObject sent = own("keys-sent");
                sent.insert(QStringLiteral("digits"), s.argument);
                sent.insert(QStringLiteral("inband"), inBand);
                printLine(sent);
                break;
            }
            case Step::Kind::Play: {
                QJsonObject playing = own("playing");
                playing.insert(QStringLiteral("file"), s.argument);
                printLine(playing);
                timedStep(s, {{QStringLiteral("cmd"), QStringLiteral("play")},
                              {QStringLiteral("file"), s.argument}});
                break;
            }
            case Step::Kind::Tone:
                timedStep(s, {{QStringLiteral("cmd"), QStringLiteral("tone")},
                              {QStringLiteral("hz"), s.value},
                              {QStringLiteral("seconds"), s.seconds}});
                break;
            case Step::Kind::Silence:
                timedStep(s, {{QStringLiteral("cmd"), QStringLiteral("silence")},
                              {QStringLiteral("seconds"), s.seconds}});
                break;
            case Step::Kind::Noise:
                needCall(s);
                request(
                    {{QStringLiteral("cmd"), QStringLiteral("noise")}, {QStringLiteral("dbm0"), s.value}});
                break;
            case Step::Kind::Hangup:
                needCall(s);
                request({{QStringLiteral("cmd"), QStringLiteral("hangup")}});
                waitUntil([this] { return m_over; }, 5);
                break;
            case Step::Kind::WaitHangup:
                if (!waitUntil([this] { return m_over; }, s.seconds))
                    throw Failure{kExitFailed, QStringLiteral("our line did not hang up in time")};
                break;
            case Step::Kind::FaxSend:
            case Step::Kind::FaxReceive:
                runFax(s);
                break;
            }
        }
        if (m_args.steps.size() <= first) {
            // Nothing to do once through: stay on the line until our line hangs up.
            waitUntil([this] { return m_over; }, -1);
        }
    }

    // The far end as a fax machine until the fax is over: it answers every frame it hears.
    void runFax(const Step &s)
    {
        needCall(s);
        phone::FarFaxSpec spec;
        spec.send = s.kind == Step::Kind::FaxSend;
        spec.calling = m_args.command == Args::Command::Call;
        spec.file = s.argument;
        spec.id = m_args.faxId;
        spec.ecm = m_args.ecm;
        m_fax = std::make_unique<phone::FarFax>(spec, printLine);
        m_fax->start();
        waitUntil([this] { return m_fax->finished() || m_over; }, -1);
        if (!m_fax->finished())
            m_fax->callEnded();
        const fax::FaxResult result = m_fax->result();
        m_fax.reset();
        if (!result.success())
            throw Failure{kExitFailed, QStringLiteral("%1: %2").arg(s.text.section(u':', 0, 0), result.text)};
    }

    void answerFax(const std::int16_t *samples, int count)
    {
        const std::vector<std::int16_t> out = m_fax->heard(samples, count);
        if (out.empty() || m_over)
            return;
        const QByteArray pcm(reinterpret_cast<const char *>(out.data()), qsizetype(out.size() * 2));
        m_socket.write(
            line::sim::control::encode({{QStringLiteral("cmd"), QStringLiteral("audio")},
                                        {QStringLiteral("pcm"), QString::fromLatin1(pcm.toBase64())}}));
        m_socket.flush();
    }

    void finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        // Pick up what is still on its way (the last recorded audio) before leaving.
        if (m_socket.state() == QLocalSocket::ConnectedState) {
            m_socket.disconnectFromServer();
            if (m_socket.state() != QLocalSocket::UnconnectedState)
                m_socket.waitForDisconnected(1000);
        }
        if (!m_args.record.isEmpty() && m_args.command != Args::Command::Status) {
            const QString error = line::sim::writeLineWave(m_args.record, m_recorded);
            if (!error.isEmpty())
                std::fprintf(stderr, "tollvane-phone: %s\n", qPrintable(error));
        }
    }

    const Args &m_args;
    QLocalSocket m_socket;
    QByteArray m_input;
    std::deque<QJsonObject> m_replies;
    std::vector<int> m_done;
    std::vector<std::int16_t> m_recorded;
    bool m_answered = false;
    bool m_dialled = false;
    bool m_over = false;
    bool m_lineBusy = false;
    bool m_finished = false;
    std::unique_ptr<phone::FarFax> m_fax;
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.contains(QLatin1String("--help")) || arguments.contains(QLatin1String("-h"))) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    QString error;
    const auto args = tollvane::phone::parseArgs(arguments, &error);
    if (!args) {
        std::fprintf(stderr, "tollvane-phone: %s\n%s", qPrintable(error), kUsage);
        return kExitUsage;
    }
    if (args->command == Args::Command::Modem)
        return tollvane::phone::runModem(socketPathFor(args->home), args->pty, args->number);
    Phone phone(*args);
    return phone.run();
}
