#include "line/sip/SipConfig.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

#include <sys/stat.h>

namespace tollvane::line::sip {

namespace {

QString key(const ProviderConfig &config, const char *name)
{
    auto it = config.keys.find(QString::fromLatin1(name));
    return it == config.keys.end() ? QString() : it->second;
}

[[noreturn]] void fail(const ProviderConfig &config, const QString &what)
{
    throw SipConfigError(
        QStringLiteral("telephony.ini, section [%1]: %2").arg(config.section, what).toStdString());
}

std::uint32_t number(const ProviderConfig &config, const char *name, std::uint32_t low, std::uint32_t high,
                     std::uint32_t fallback)
{
    const QString text = key(config, name);
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const uint value = text.toUInt(&ok);
    if (!ok || value < low || value > high)
        fail(config,
             QStringLiteral("%1 must be a number from %2 to %3").arg(QLatin1String(name)).arg(low).arg(high));
    return value;
}

} // namespace

QString normalizeSipUri(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return t;
    if (t.startsWith(QLatin1String("sip:"), Qt::CaseInsensitive) ||
        t.startsWith(QLatin1String("sips:"), Qt::CaseInsensitive))
        return t;
    return QStringLiteral("sip:") + t;
}

QString hostPortOf(const QString &uri)
{
    QString rest = uri.trimmed();
    const qsizetype colon = rest.indexOf(QLatin1Char(':'));
    if (rest.startsWith(QLatin1String("sip"), Qt::CaseInsensitive) && colon >= 0 && colon <= 4)
        rest = rest.mid(colon + 1);
    const qsizetype at = rest.lastIndexOf(QLatin1Char('@'));
    if (at >= 0)
        rest = rest.mid(at + 1);
    const qsizetype end = rest.indexOf(QRegularExpression(QStringLiteral("[;?>]")));
    if (end >= 0)
        rest.truncate(end);
    return rest;
}

SipLineConfig parseSipLine(const ProviderConfig &config)
{
    SipLineConfig line;
    line.name = key(config, "name");
    if (line.name.isEmpty())
        line.name = config.section;
    line.registrar = normalizeSipUri(key(config, "registrar"));
    if (!key(config, "user").isEmpty())
        line.user = key(config, "user");
    line.authUser = key(config, "authuser");
    if (line.authUser.isEmpty())
        line.authUser = key(config, "auth user");
    if (line.authUser.isEmpty())
        line.authUser = line.user;
    line.password = key(config, "password");
    line.domain = key(config, "domain");
    if (line.domain.isEmpty() && !line.registrar.isEmpty())
        line.domain = hostPortOf(line.registrar);
    line.address = key(config, "address");
    line.outboundProxy = normalizeSipUri(key(config, "outboundproxy"));
    if (line.outboundProxy.isEmpty())
        line.outboundProxy = normalizeSipUri(key(config, "outbound proxy"));

    static const QRegularExpression userChars(QStringLiteral("^[A-Za-z0-9_.!~*'()&=+$,;?/%-]+$"));
    if (!userChars.match(line.user).hasMatch())
        fail(config, QStringLiteral("user holds characters a SIP address cannot carry"));
    if (!line.registrar.isEmpty() && hostPortOf(line.registrar).isEmpty())
        fail(config, QStringLiteral("registrar names no host"));
    line.stun = key(config, "stun").trimmed();
    for (const QString &text : {line.registrar, line.domain, line.outboundProxy, line.address, line.stun})
        for (QChar c : text)
            if (c.isSpace() || c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('"'))
                fail(config, QStringLiteral("an address holds a space, quote or angle bracket"));

    QString portText = key(config, "port");
    if (portText.isEmpty())
        portText = key(config, "localport");
    if (portText.isEmpty())
        portText = key(config, "local port");
    if (!portText.isEmpty()) {
        ProviderConfig one = config;
        one.keys = {{QStringLiteral("port"), portText}};
        line.port = static_cast<std::uint16_t>(number(one, "port", 1, 65535, 5060));
    }

    const QString transport = key(config, "transport").toLower();
    if (transport.isEmpty() || transport == QLatin1String("udp"))
        line.transport = Transport::Udp;
    else if (transport == QLatin1String("tcp"))
        line.transport = Transport::Tcp;
    else
        fail(config, QStringLiteral("transport must be udp or tcp"));

    const QString codecs = key(config, "codecs");
    if (!codecs.isEmpty()) {
        line.codecs.clear();
        for (const QString &raw :
             codecs.split(QRegularExpression(QStringLiteral("[,; ]+")), Qt::SkipEmptyParts)) {
            const QString c = raw.toUpper();
            int pt = -1;
            if (c == QLatin1String("PCMU") || c == QLatin1String("G711U") || c == QLatin1String("ULAW"))
                pt = 0;
            else if (c == QLatin1String("PCMA") || c == QLatin1String("G711A") || c == QLatin1String("ALAW"))
                pt = 8;
            else
                fail(config, QStringLiteral("codecs may name PCMU and PCMA only"));
            if (std::find(line.codecs.begin(), line.codecs.end(), pt) == line.codecs.end())
                line.codecs.push_back(pt);
        }
        if (line.codecs.empty())
            fail(config, QStringLiteral("codecs names no codec"));
    }

    line.expires = number(config, "expires", 60, 86400, 0);
    const QString ports = key(config, "rtpports");
    if (!ports.isEmpty()) {
        const QStringList parts = ports.split(QLatin1Char('-'));
        bool okLow = false, okHigh = false;
        const uint low = parts.value(0).trimmed().toUInt(&okLow);
        const uint high = parts.value(1).trimmed().toUInt(&okHigh);
        if (parts.size() != 2 || !okLow || !okHigh || low < 1024 || high > 65535 || high < low + 2)
            fail(config, QStringLiteral("rtpports must be a range like 16384-32767"));
        line.rtpMin = static_cast<std::uint16_t>(low);
        line.rtpMax = static_cast<std::uint16_t>(high);
    }
    return line;
}

void checkPrivateFile(const QString &path)
{
    struct stat st {};
    const QByteArray native = QFileInfo(path).absoluteFilePath().toLocal8Bit();
    if (::stat(native.constData(), &st) != 0)
        throw SipConfigError(
            QStringLiteral("%1 cannot be checked: its SIP lines are not used").arg(path).toStdString());
    if (st.st_mode & 077)
        throw SipConfigError(QStringLiteral("%1 holds a SIP password but other users may read it (mode %2); "
                                            "make it private (chmod 600) - its SIP lines are not used")
                                 .arg(path)
                                 .arg(st.st_mode & 0777, 3, 8, QLatin1Char('0'))
                                 .toStdString());
}

} // namespace tollvane::line::sip
