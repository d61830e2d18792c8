#include "PhoneArgs.h"

#include "line/sim/ControlProtocol.h"

#include <QDir>

#include <algorithm>
#include <cmath>

namespace tollvane::phone {

namespace {

bool parseSeconds(const QString &text, double *seconds)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v) || v < 0 || v > line::sim::control::kMaxStepSeconds)
        return false;
    *seconds = v;
    return true;
}

} // namespace

std::optional<Step> parseStep(const QString &text, QString *error)
{
    const QString name = text.section(u':', 0, 0);
    const QString rest = text.section(u':', 1);
    const QStringList parts = rest.isEmpty() ? QStringList() : rest.split(u':');
    Step s{Step::Kind::Wait, text, {}, -1, 0};
    auto bad = [&](const QString &why) -> std::optional<Step> {
        *error = QStringLiteral("bad step \"%1\": %2").arg(text, why);
        return std::nullopt;
    };
    auto optionalSeconds = [&]() -> bool {
        if (parts.isEmpty())
            return true;
        return parts.size() == 1 && parseSeconds(parts[0], &s.seconds);
    };

    if (name == QLatin1String("wait-answer") || name == QLatin1String("wait-hangup")) {
        s.kind = name == QLatin1String("wait-answer") ? Step::Kind::WaitAnswer : Step::Kind::WaitHangup;
        if (!optionalSeconds())
            return bad(QStringLiteral("expected SECONDS"));
        return s;
    }
    if (name == QLatin1String("wait") || name == QLatin1String("silence")) {
        s.kind = name == QLatin1String("wait") ? Step::Kind::Wait : Step::Kind::Silence;
        if (parts.size() != 1 || !parseSeconds(parts[0], &s.seconds))
            return bad(QStringLiteral("expected SECONDS"));
        return s;
    }
    if (name == QLatin1String("keys") || name == QLatin1String("keys-inband")) {
        s.kind = name == QLatin1String("keys") ? Step::Kind::Keys : Step::Kind::KeysInBand;
        s.argument = rest;
        if (!line::sim::control::validKeys(s.argument))
            return bad(QStringLiteral("keys are 0-9, *, # and A-D"));
        return s;
    }
    if (name == QLatin1String("play") || name == QLatin1String("fax-send") ||
        name == QLatin1String("fax-receive")) {
        s.kind = name == QLatin1String("play")       ? Step::Kind::Play
                 : name == QLatin1String("fax-send") ? Step::Kind::FaxSend
                                                     : Step::Kind::FaxReceive;
        if (rest.isEmpty())
            return bad(QStringLiteral("expected FILE"));
        // The program reads the file from its own folder: pass it an absolute path.
        s.argument = QDir::current().absoluteFilePath(rest);
        return s;
    }
    if (name == QLatin1String("tone")) {
        s.kind = Step::Kind::Tone;
        bool ok = false;
        if (parts.size() != 2)
            return bad(QStringLiteral("expected tone:HZ:SECONDS"));
        s.value = parts[0].toDouble(&ok);
        if (!ok || s.value < 50 || s.value > 3950 || s.value != std::floor(s.value))
            return bad(QStringLiteral("HZ must be a whole number from 50 to 3950"));
        if (!parseSeconds(parts[1], &s.seconds))
            return bad(QStringLiteral("expected SECONDS"));
        return s;
    }
    if (name == QLatin1String("noise")) {
        s.kind = Step::Kind::Noise;
        bool ok = false;
        if (parts.size() != 1)
            return bad(QStringLiteral("expected noise:LEVEL_DBM0"));
        s.value = parts[0].toDouble(&ok);
        if (!ok || !std::isfinite(s.value) || s.value < -100 || s.value > 0)
            return bad(QStringLiteral("LEVEL_DBM0 must be from -100 to 0"));
        return s;
    }
    if (name == QLatin1String("hangup") && parts.isEmpty()) {
        s.kind = Step::Kind::Hangup;
        return s;
    }
    return bad(QStringLiteral("unknown step"));
}

std::optional<Args> parseArgs(const QStringList &arguments, QString *error)
{
    Args a;
    int i = 0;
    auto value = [&](const QString &option) -> std::optional<QString> {
        if (i + 1 >= arguments.size()) {
            *error = QStringLiteral("%1 needs a value").arg(option);
            return std::nullopt;
        }
        return arguments[++i];
    };
    if (i < arguments.size() && arguments[i] == QLatin1String("--home")) {
        auto v = value(QStringLiteral("--home"));
        if (!v)
            return std::nullopt;
        a.home = *v;
        ++i;
    }
    if (i >= arguments.size()) {
        *error = QStringLiteral("expected a command: call, answer, modem or status");
        return std::nullopt;
    }
    const QString command = arguments[i++];
    if (command == QLatin1String("status")) {
        a.command = Args::Command::Status;
        if (i < arguments.size()) {
            *error = QStringLiteral("status takes no arguments");
            return std::nullopt;
        }
        return a;
    }
    if (command == QLatin1String("modem")) {
        a.command = Args::Command::Modem;
        for (; i < arguments.size(); ++i) {
            const QString arg = arguments[i];
            std::optional<QString> v;
            if (arg == QLatin1String("--pty")) {
                if (!(v = value(arg)))
                    return std::nullopt;
                a.pty = QDir::current().absoluteFilePath(*v);
            } else if (arg == QLatin1String("--number")) {
                if (!(v = value(arg)))
                    return std::nullopt;
                a.number = *v;
                if (!line::sim::control::validCallerNumber(a.number) ||
                    !line::sim::control::validRouteNumber(a.number)) {
                    *error = QStringLiteral("malformed number \"%1\"").arg(a.number);
                    return std::nullopt;
                }
            } else {
                *error = QStringLiteral("modem takes --pty PATH and --number N only, not %1").arg(arg);
                return std::nullopt;
            }
        }
        if (a.pty.isEmpty()) {
            *error = QStringLiteral("modem needs --pty PATH");
            return std::nullopt;
        }
        return a;
    }
    if (command == QLatin1String("call")) {
        a.command = Args::Command::Call;
    } else if (command == QLatin1String("answer")) {
        a.command = Args::Command::Answer;
        if (i >= arguments.size() || arguments[i].startsWith(u'-')) {
            *error = QStringLiteral("answer needs a NUMBER");
            return std::nullopt;
        }
        a.number = arguments[i++];
        if (!line::sim::control::validRouteNumber(a.number)) {
            *error = QStringLiteral("malformed number \"%1\"").arg(a.number);
            return std::nullopt;
        }
    } else {
        *error = QStringLiteral("unknown command \"%1\"").arg(command);
        return std::nullopt;
    }

    for (; i < arguments.size(); ++i) {
        const QString arg = arguments[i];
        if (!arg.startsWith(QLatin1String("--"))) {
            auto step = parseStep(arg, error);
            if (!step)
                return std::nullopt;
            a.steps.push_back(*step);
            continue;
        }
        if (!a.steps.empty()) {
            *error = QStringLiteral("option %1 after the steps").arg(arg);
            return std::nullopt;
        }
        std::optional<QString> v;
        const bool isCall = a.command == Args::Command::Call;
        if (arg == QLatin1String("--record")) {
            if (!(v = value(arg)))
                return std::nullopt;
            a.record = QDir::current().absoluteFilePath(*v);
        } else if (isCall && arg == QLatin1String("--from")) {
            if (!(v = value(arg)))
                return std::nullopt;
            a.from = *v;
            if (!line::sim::control::validCallerNumber(a.from)) {
                *error = QStringLiteral("malformed number \"%1\"").arg(a.from);
                return std::nullopt;
            }
        } else if (isCall && arg == QLatin1String("--name")) {
            if (!(v = value(arg)))
                return std::nullopt;
            a.name = *v;
        } else if (isCall && arg == QLatin1String("--cid")) {
            if (!(v = value(arg)))
                return std::nullopt;
            a.cid = *v;
            if (!line::sim::control::callerIdKindFromName(a.cid)) {
                *error =
                    QStringLiteral("--cid is number, blocked, out-of-area, unknown, unavailable or none");
                return std::nullopt;
            }
        } else if (isCall && arg == QLatin1String("--media")) {
            if (!(v = value(arg)))
                return std::nullopt;
            a.media = *v;
            if (!line::sim::control::farMediaFromName(a.media)) {
                *error = QStringLiteral("--media is voice, interactive, data or fax");
                return std::nullopt;
            }
        } else if (!isCall && !a.mode.isEmpty() &&
                   (arg == QLatin1String("--after-rings") || arg == QLatin1String("--busy") ||
                    arg == QLatin1String("--no-answer"))) {
            *error = QStringLiteral("answer takes only one of --after-rings N, --busy and --no-answer");
            return std::nullopt;
        } else if (!isCall && arg == QLatin1String("--after-rings")) {
            if (!(v = value(arg)))
                return std::nullopt;
            bool ok = false;
            a.rings = v->toInt(&ok);
            if (!ok || a.rings < 0 || a.rings > 100) {
                *error = QStringLiteral("--after-rings needs a count from 0 to 100");
                return std::nullopt;
            }
            a.mode = QStringLiteral("after-rings");
        } else if (!isCall && arg == QLatin1String("--setup-delay")) {
            if (!(v = value(arg)))
                return std::nullopt;
            bool ok = false;
            a.setupDelay = v->toDouble(&ok);
            if (!ok || !(a.setupDelay >= 0 && a.setupDelay <= 30)) {
                *error = QStringLiteral("--setup-delay needs seconds from 0 to 30");
                return std::nullopt;
            }
        } else if (!isCall && arg == QLatin1String("--busy")) {
            a.mode = QStringLiteral("busy");
        } else if (!isCall && arg == QLatin1String("--no-answer")) {
            a.mode = QStringLiteral("no-answer");
        } else if (!isCall && arg == QLatin1String("--fax-receive")) {
            if (!(v = value(arg)))
                return std::nullopt;
            a.faxReceive = QDir::current().absoluteFilePath(*v);
        } else if (arg == QLatin1String("--fax-id")) {
            if (!(v = value(arg)))
                return std::nullopt;
            a.faxId = *v;
            // A T.30 identifier: at most 20 printable ASCII characters.
            if (a.faxId.size() > 20 ||
                std::any_of(a.faxId.begin(), a.faxId.end(), [](QChar c) { return c < u' ' || c > u'~'; })) {
                *error = QStringLiteral("--fax-id takes at most 20 printable ASCII characters");
                return std::nullopt;
            }
        } else if (arg == QLatin1String("--no-ecm")) {
            a.ecm = false;
        } else {
            *error = QStringLiteral("unknown option %1").arg(arg);
            return std::nullopt;
        }
    }
    if (a.command == Args::Command::Call && a.cid == QLatin1String("number") && a.from.isEmpty()) {
        *error = QStringLiteral("call needs --from NUMBER (or --cid other than number)");
        return std::nullopt;
    }
    if (!a.faxReceive.isEmpty()) {
        // A fax machine answers on the first ring unless told otherwise, then receives.
        if (a.mode.isEmpty()) {
            a.mode = QStringLiteral("after-rings");
            a.rings = 1;
        }
        if (a.mode != QLatin1String("after-rings")) {
            *error = QStringLiteral("--fax-receive needs a number that answers");
            return std::nullopt;
        }
        Step receive{Step::Kind::FaxReceive, QStringLiteral("fax-receive:") + a.faxReceive, a.faxReceive, -1,
                     0};
        a.steps.insert(a.steps.begin(), receive);
    }
    if (a.faxId.isEmpty())
        a.faxId = (a.command == Args::Command::Call ? a.from : a.number).left(20);
    if (a.command == Args::Command::Answer && a.mode.isEmpty()) {
        *error = QStringLiteral("answer needs --after-rings N, --busy or --no-answer");
        return std::nullopt;
    }
    return a;
}

bool Args::hasFaxStep() const
{
    return std::any_of(steps.begin(), steps.end(), [](const Step &s) {
        return s.kind == Step::Kind::FaxSend || s.kind == Step::Kind::FaxReceive;
    });
}

} // namespace tollvane::phone
