#include "line/sim/ControlProtocol.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

#include <cmath>
#include <cstring>

namespace tollvane::line::sim::control {

namespace {

bool onlyChars(const QString &text, const QString &allowed)
{
    for (QChar c : text) {
        if (!(c >= u'0' && c <= u'9') && !allowed.contains(c))
            return false;
    }
    return true;
}

// Rejects fields the command does not know: a misspelt option must not pass silently.
QString checkFields(const QJsonObject &object, const QSet<QString> &allowed)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() != QLatin1String("cmd") && !allowed.contains(it.key()))
            return QStringLiteral("unknown field \"%1\"").arg(it.key());
    }
    return {};
}

struct FieldReader {
    const QJsonObject &object;
    QString error;

    QString string(const QString &key, bool required)
    {
        const QJsonValue v = object.value(key);
        if (v.isUndefined()) {
            if (required && error.isEmpty())
                error = QStringLiteral("missing field \"%1\"").arg(key);
            return {};
        }
        if (!v.isString()) {
            if (error.isEmpty())
                error = QStringLiteral("field \"%1\" must be a string").arg(key);
            return {};
        }
        return v.toString();
    }

    double number(const QString &key, double low, double high)
    {
        const QJsonValue v = object.value(key);
        if (!v.isDouble() || !std::isfinite(v.toDouble()) || v.toDouble() < low || v.toDouble() > high) {
            if (error.isEmpty())
                error =
                    QStringLiteral("field \"%1\" must be a number from %2 to %3").arg(key).arg(low).arg(high);
            return 0;
        }
        return v.toDouble();
    }

    bool boolean(const QString &key)
    {
        const QJsonValue v = object.value(key);
        if (v.isUndefined())
            return false;
        if (!v.isBool()) {
            if (error.isEmpty())
                error = QStringLiteral("field \"%1\" must be true or false").arg(key);
            return false;
        }
        return v.toBool();
    }
};

Parsed fail(Parsed p, const QString &error)
{
    p.request.reset();
    p.error = error;
    return p;
}

} // namespace

bool validCallerNumber(const QString &number)
{
    if (number.isEmpty() || number.size() > kMaxNumberLength)
        return false;
    // A leading "+" for an international number; otherwise digits only.
    const QString rest = number.startsWith(u'+') ? number.mid(1) : number;
    return !rest.isEmpty() && onlyChars(rest, QString());
}

bool validRouteNumber(const QString &number)
{
    return !number.isEmpty() && number.size() <= kMaxNumberLength && onlyChars(number, QStringLiteral("*#"));
}

bool validKeys(const QString &digits)
{
    return !digits.isEmpty() && digits.size() <= 256 && onlyChars(digits, QStringLiteral("*#ABCD"));
}

std::optional<CallerIdKind> callerIdKindFromName(const QString &name)
{
    if (name == QLatin1String("number"))
        return CallerIdKind::Number;
    if (name == QLatin1String("blocked"))
        return CallerIdKind::Blocked;
    if (name == QLatin1String("out-of-area"))
        return CallerIdKind::OutOfArea;
    if (name == QLatin1String("unknown"))
        return CallerIdKind::Unknown;
    if (name == QLatin1String("unavailable"))
        return CallerIdKind::Unavailable;
    if (name == QLatin1String("none"))
        return CallerIdKind::None;
    return std::nullopt;
}

std::optional<FarMedia> farMediaFromName(const QString &name)
{
    if (name == QLatin1String("voice"))
        return FarMedia::Voice;
    if (name == QLatin1String("interactive"))
        return FarMedia::Interactive;
    if (name == QLatin1String("data"))
        return FarMedia::Data;
    if (name == QLatin1String("fax"))
        return FarMedia::Fax;
    return std::nullopt;
}

Parsed parseRequest(const QByteArray &line)
{
    Parsed p;
    if (line.size() > kMaxLineBytes)
        return fail(p, QStringLiteral("line longer than %1 bytes").arg(kMaxLineBytes));
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(p, QStringLiteral("malformed JSON: %1").arg(parseError.errorString()));
    if (!doc.isObject())
        return fail(p, QStringLiteral("a request must be a JSON object"));
    const QJsonObject o = doc.object();
    if (!o.value(QLatin1String("cmd")).isString())
        return fail(p, QStringLiteral("missing \"cmd\""));
    p.command = o.value(QLatin1String("cmd")).toString();
    FieldReader r{o, {}};
    const QString &cmd = p.command;

    auto finish = [&](Request request, const QSet<QString> &fields) {
        QString unknown = checkFields(o, fields);
        if (!unknown.isEmpty())
            return fail(p, unknown);
        if (!r.error.isEmpty())
            return fail(p, r.error);
        p.request = std::move(request);
        return p;
    };

    if (cmd == QLatin1String("status"))
        return finish(StatusRequest{}, {});
    if (cmd == QLatin1String("hangup"))
        return finish(HangupRequest{}, {});
    if (cmd == QLatin1String("pickup"))
        return finish(PickupRequest{}, {});
    if (cmd == QLatin1String("call")) {
        CallRequest c;
        const QString cid = o.contains(QLatin1String("cid")) ? r.string(QStringLiteral("cid"), true)
                                                             : QStringLiteral("number");
        const QString media = o.contains(QLatin1String("media")) ? r.string(QStringLiteral("media"), true)
                                                                 : QStringLiteral("voice");
        c.spec.number = r.string(QStringLiteral("from"), false);
        c.spec.name = r.string(QStringLiteral("name"), false);
        c.record = r.boolean(QStringLiteral("record"));
        c.stream = r.boolean(QStringLiteral("stream"));
        if (!r.error.isEmpty())
            return fail(p, r.error);
        const auto kind = callerIdKindFromName(cid);
        if (!kind)
            return fail(p, QStringLiteral("unknown caller ID kind \"%1\"").arg(cid));
        const auto farMedia = farMediaFromName(media);
        if (!farMedia)
            return fail(p, QStringLiteral("unknown media \"%1\"").arg(media));
        c.spec.callerId = *kind;
        c.spec.media = *farMedia;
        if (c.spec.callerId == CallerIdKind::Number && !validCallerNumber(c.spec.number))
            return fail(p, QStringLiteral("malformed number \"%1\"").arg(c.spec.number));
        if (!c.spec.number.isEmpty() && !validCallerNumber(c.spec.number))
            return fail(p, QStringLiteral("malformed number \"%1\"").arg(c.spec.number));
        if (c.spec.name.size() > kMaxNameLength)
            return fail(p, QStringLiteral("name longer than %1 characters").arg(kMaxNameLength));
        for (QChar ch : c.spec.name) {
            if (ch.category() == QChar::Other_Control)
                return fail(p, QStringLiteral("control character in name"));
        }
        return finish(c, {QStringLiteral("from"), QStringLiteral("name"), QStringLiteral("cid"),
                          QStringLiteral("media"), QStringLiteral("record"), QStringLiteral("stream")});
    }
    if (cmd == QLatin1String("answer")) {
        AnswerRequest a;
        a.route.number = r.string(QStringLiteral("number"), true);
        const QString mode = r.string(QStringLiteral("mode"), true);
        a.record = r.boolean(QStringLiteral("record"));
        a.stream = r.boolean(QStringLiteral("stream"));
        if (!r.error.isEmpty())
            return fail(p, r.error);
        if (!validRouteNumber(a.route.number))
            return fail(p, QStringLiteral("malformed number \"%1\"").arg(a.route.number));
        QSet<QString> fields{QStringLiteral("number"), QStringLiteral("mode"), QStringLiteral("record"),
                             QStringLiteral("setupDelay"), QStringLiteral("stream")};
        if (o.contains(QLatin1String("setupDelay"))) {
            // Seconds of silence before the far side's tones.
            a.route.setupDelayMs =
                int(std::lround(r.number(QStringLiteral("setupDelay"), 0, kMaxSetupDelayMs / 1000.0) * 1000));
            if (!r.error.isEmpty())
                return fail(p, r.error);
        }
        if (mode == QLatin1String("after-rings")) {
            a.route.kind = RouteKind::AfterRings;
            a.route.rings = int(r.number(QStringLiteral("rings"), 0, 100));
            if (r.error.isEmpty() && o.value(QLatin1String("rings")).toDouble() != a.route.rings)
                return fail(p, QStringLiteral("field \"rings\" must be a whole number"));
            fields.insert(QStringLiteral("rings"));
        } else if (mode == QLatin1String("busy")) {
            a.route.kind = RouteKind::Busy;
        } else if (mode == QLatin1String("no-answer")) {
            a.route.kind = RouteKind::NoAnswer;
        } else {
            return fail(p, QStringLiteral("unknown answer mode \"%1\"").arg(mode));
        }
        return finish(a, fields);
    }
    if (cmd == QLatin1String("keys") || cmd == QLatin1String("keys-inband")) {
        KeysRequest k;
        k.inBand = cmd == QLatin1String("keys-inband");
        k.digits = r.string(QStringLiteral("digits"), true);
        if (r.error.isEmpty() && !validKeys(k.digits))
            return fail(p, QStringLiteral("malformed keys \"%1\"").arg(k.digits));
        return finish(k, {QStringLiteral("digits")});
    }
    if (cmd == QLatin1String("play")) {
        PlayRequest pl;
        pl.file = r.string(QStringLiteral("file"), true);
        if (r.error.isEmpty() && !QDir::isAbsolutePath(pl.file))
            return fail(p, QStringLiteral("the file must be given with an absolute path"));
        return finish(pl, {QStringLiteral("file")});
    }
    if (cmd == QLatin1String("tone")) {
        ToneRequest t;
        t.hz = int(r.number(QStringLiteral("hz"), 50, 3950));
        t.seconds = r.number(QStringLiteral("seconds"), 0, kMaxStepSeconds);
        return finish(t, {QStringLiteral("hz"), QStringLiteral("seconds")});
    }
    if (cmd == QLatin1String("silence")) {
        SilenceRequest s;
        s.seconds = r.number(QStringLiteral("seconds"), 0, kMaxStepSeconds);
        return finish(s, {QStringLiteral("seconds")});
    }
    if (cmd == QLatin1String("audio")) {
        AudioRequest a;
        const QString text = r.string(QStringLiteral("pcm"), true);
        if (!r.error.isEmpty())
            return fail(p, r.error);
        const auto result =
            QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        const QByteArray *decoded = result ? &result.decoded : nullptr;
        constexpr qsizetype kFrameBytes = kFrameSamples * 2;
        if (!decoded || decoded->isEmpty() || decoded->size() % kFrameBytes != 0 ||
            decoded->size() > kMaxAudioFrames * kFrameBytes)
            return fail(p, QStringLiteral("field \"pcm\" must be base64 of 1 to %1 frames of %2 samples")
                               .arg(kMaxAudioFrames)
                               .arg(kFrameSamples));
        a.samples.resize(std::size_t(decoded->size() / 2));
        std::memcpy(a.samples.data(), decoded->constData(), std::size_t(decoded->size()));
        return finish(std::move(a), {QStringLiteral("pcm")});
    }
    if (cmd == QLatin1String("noise")) {
        NoiseRequest n;
        n.dbm0 = r.number(QStringLiteral("dbm0"), -100, 0);
        return finish(n, {QStringLiteral("dbm0")});
    }
    return fail(p, QStringLiteral("unknown command \"%1\"").arg(cmd));
}

QByteArray encode(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QJsonObject replyOk(const QString &command)
{
    return {{QStringLiteral("reply"), command}, {QStringLiteral("ok"), true}};
}

QJsonObject replyError(const QString &command, const QString &error)
{
    return {
        {QStringLiteral("reply"), command}, {QStringLiteral("ok"), false}, {QStringLiteral("error"), error}};
}

QJsonObject eventObject(const FarEvent &e)
{
    QJsonObject o;
    auto name = [&o](const char *n) { o.insert(QStringLiteral("event"), QLatin1String(n)); };
    switch (e.kind) {
    case FarEvent::Kind::Ringing:
        name("ringing");
        o.insert(QStringLiteral("count"), e.count);
        break;
    case FarEvent::Kind::Offered:
        name("offered");
        break;
    case FarEvent::Kind::Dialled:
        name("dialled");
        o.insert(QStringLiteral("number"), e.text);
        break;
    case FarEvent::Kind::Ringback:
        name("ringback");
        o.insert(QStringLiteral("count"), e.count);
        break;
    case FarEvent::Kind::Answered:
        name("answered");
        break;
    case FarEvent::Kind::LineBusy:
        name("line-busy");
        break;
    case FarEvent::Kind::HungUp:
        name("hangup");
        o.insert(QStringLiteral("by"), e.byFarEnd ? QStringLiteral("far") : QStringLiteral("line"));
        break;
    case FarEvent::Kind::HeardDigit:
        name("heard-digit");
        o.insert(QStringLiteral("digit"), QString(QChar::fromLatin1(e.digit)));
        break;
    case FarEvent::Kind::HeardSound:
        name("heard");
        o.insert(QStringLiteral("audio"), QStringLiteral("sound"));
        o.insert(QStringLiteral("level"), std::round(e.level * 10.0) / 10.0);
        break;
    case FarEvent::Kind::HeardSilence:
        name("heard");
        o.insert(QStringLiteral("audio"), QStringLiteral("silence"));
        break;
    case FarEvent::Kind::StepDone:
        name("done");
        o.insert(QStringLiteral("step"), e.count);
        break;
    }
    return o;
}

} // namespace tollvane::line::sim::control
