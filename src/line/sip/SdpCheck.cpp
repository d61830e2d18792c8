#include "line/sip/SdpCheck.h"

#include <QList>

#include <re.h>

namespace tollvane::line::sip {

namespace {

SdpMedia refuse(const QString &why)
{
    SdpMedia m;
    m.error = why;
    return m;
}

// "IN IP4 192.0.2.1" -> the address; empty when the line is not of that form.
QString connectionAddress(const QByteArray &value)
{
    const QList<QByteArray> parts = value.simplified().split(' ');
    if (parts.size() < 3 || parts[0] != "IN" || (parts[1] != "IP4" && parts[1] != "IP6"))
        return {};
    QByteArray address = parts[2];
    const qsizetype slash = address.indexOf('/'); // multicast TTL
    if (slash >= 0)
        address.truncate(slash);
    return QString::fromLatin1(address);
}

} // namespace

SdpMedia checkSdpAudio(const QByteArray &sdp)
{
    QString sessionAddress;
    QString mediaAddress;
    bool inAudio = false;
    bool seenAudio = false;
    std::uint32_t port = 0;
    for (QByteArray line : sdp.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.size() < 2 || line[1] != '=')
            continue;
        const char type = line[0];
        const QByteArray value = line.mid(2);
        if (type == 'm') {
            if (seenAudio)
                break; // only the first audio stream is ours
            const QList<QByteArray> parts = value.simplified().split(' ');
            inAudio = parts.size() >= 3 && parts[0] == "audio";
            if (!inAudio)
                continue;
            seenAudio = true;
            QByteArray portText = parts[1];
            const qsizetype slash = portText.indexOf('/'); // port count
            if (slash >= 0)
                portText.truncate(slash);
            bool ok = false;
            const qulonglong p = portText.toULongLong(&ok);
            if (!ok || portText.isEmpty() || portText.startsWith('+') || portText.startsWith('-') || p < 1 ||
                p > 65535)
                return refuse(QStringLiteral("audio port out of range"));
            port = static_cast<std::uint32_t>(p);
        } else if (type == 'c') {
            const QString address = connectionAddress(value);
            if (seenAudio && inAudio)
                mediaAddress = address.isEmpty() ? QStringLiteral("?") : address;
            else if (!seenAudio)
                sessionAddress = address.isEmpty() ? QStringLiteral("?") : address;
        }
    }
    if (!seenAudio)
        return refuse(QStringLiteral("no audio stream"));
    const QString address = mediaAddress.isEmpty() ? sessionAddress : mediaAddress;
    if (address.isEmpty())
        return refuse(QStringLiteral("no connection address"));
    struct sa sa {};
    const QByteArray latin = address.toLatin1();
    if (sa_set_str(&sa, latin.constData(), static_cast<std::uint16_t>(port)) != 0)
        return refuse(QStringLiteral("connection address is not an IP address"));
    if (sa_is_any(&sa))
        return refuse(QStringLiteral("connection address is unspecified"));
    SdpMedia m;
    m.ok = true;
    m.address = address;
    m.port = static_cast<std::uint16_t>(port);
    return m;
}

} // namespace tollvane::line::sip
