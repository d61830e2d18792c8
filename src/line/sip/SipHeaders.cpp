#include "line/sip/SipHeaders.h"

#include "line/service/LineTypes.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>

#include <re.h>

namespace tollvane::line::sip {

namespace {

QString text(const pl &p)
{
    if (!p.p || p.l == 0)
        return {};
    return QString::fromUtf8(p.p, static_cast<qsizetype>(p.l));
}

// The display name of a name-addr header value, read from the text itself: libre's
// parsed name keeps only the last word of an unquoted name and leaves escapes in a
// quoted one.
QString displayName(const QString &value)
{
    QString name;
    const QString v = value.trimmed();
    if (v.startsWith(QLatin1Char('"'))) {
        for (qsizetype i = 1; i < v.size(); ++i) {
            if (v[i] == QLatin1Char('\\') && i + 1 < v.size()) {
                name += v[++i];
                continue;
            }
            if (v[i] == QLatin1Char('"'))
                break;
            name += v[i];
        }
    } else {
        const qsizetype angle = v.indexOf(QLatin1Char('<'));
        if (angle < 0)
            return {}; // a bare URI has no name
        name = v.left(angle);
    }
    // Control characters have no place in a name shown or logged.
    QString clean;
    for (QChar c : name)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
            clean += c;
    return clean.simplified();
}

bool anonymous(const QString &user, const QString &host)
{
    return user.compare(QLatin1String("anonymous"), Qt::CaseInsensitive) == 0 ||
           host.compare(QLatin1String("anonymous.invalid"), Qt::CaseInsensitive) == 0;
}

CallerId fromAddress(const QString &user, const QString &host, const QString &headerValue)
{
    CallerId id;
    if (anonymous(user, host)) {
        id.flags = CallerIdFlag::Blocked;
        return id;
    }
    id.number = QByteArray::fromPercentEncoding(user.toUtf8());
    id.name = displayName(headerValue);
    if (id.name.compare(QLatin1String("anonymous"), Qt::CaseInsensitive) == 0)
        id.name.clear();
    if (!id.number.isEmpty())
        id.flags |= CallerIdFlag::Address;
    if (!id.name.isEmpty())
        id.flags |= CallerIdFlag::Name;
    if (!id.flags)
        id.flags = CallerIdFlag::Unknown;
    return id;
}

} // namespace

CallerId callerIdOf(const sip_msg *msg)
{
    if (!msg)
        return CallerId{{}, {}, CallerIdFlag::Unknown};
    CallerId id;
    bool found = false;
    if (const sip_hdr *pai = sip_msg_hdr(msg, SIP_HDR_P_ASSERTED_IDENTITY)) {
        sip_addr addr{};
        if (sip_addr_decode(&addr, &pai->val) == 0) {
            id = fromAddress(text(addr.uri.user), text(addr.uri.host), text(pai->val));
            found = true;
        }
    }
    if (!found) {
        const sip_hdr *from = sip_msg_hdr(msg, SIP_HDR_FROM);
        id = fromAddress(text(msg->from.uri.user), text(msg->from.uri.host),
                         from ? text(from->val) : QString());
    }
    // "Privacy: id" asks that the identity be withheld from the called party.
    if (const sip_hdr *privacy = sip_msg_hdr(msg, SIP_HDR_PRIVACY)) {
        const QString value = text(privacy->val);
        for (const QString &token :
             value.split(QRegularExpression(QStringLiteral("[;,\\s]+")), Qt::SkipEmptyParts))
            if (token.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0)
                id = CallerId{{}, {}, CallerIdFlag::Blocked};
    }
    return id;
}

QString dialledUser(const QString &dialString)
{
    QString user;
    for (QChar c : dialString) {
        if (c.isDigit() && c.unicode() < 128)
            user += c;
        else if (c == QLatin1Char('*'))
            user += c;
        else if (c == QLatin1Char('#'))
            user += QLatin1String("%23");
    }
    return user;
}

char infoDigit(const QByteArray &contentType, const QByteArray &body)
{
    const QByteArray type = contentType.trimmed().toLower();
    QByteArray value;
    if (type.startsWith("application/dtmf-relay")) {
        for (QByteArray line : body.split('\n')) {
            line = line.trimmed();
            if (line.toLower().startsWith("signal")) {
                const qsizetype eq = line.indexOf('=');
                if (eq > 0)
                    value = line.mid(eq + 1).trimmed();
                break;
            }
        }
    } else if (type.startsWith("application/dtmf")) {
        value = body.trimmed();
    } else {
        return 0;
    }
    if (value.size() != 1)
        return 0;
    const char c = static_cast<char>(QChar::fromLatin1(value[0]).toUpper().toLatin1());
    if ((c >= '0' && c <= '9') || c == '*' || c == '#' || (c >= 'A' && c <= 'D'))
        return c;
    return 0;
}

} // namespace tollvane::line::sip
