#include "line/service/DialString.h"

#include <QRegularExpression>

namespace tollvane::line {

namespace {

constexpr char kHomeCountry[] = "86";

bool isDialChar(QChar c)
{
    static const QString allowed = QStringLiteral("0123456789*#,!WPT -");
    return allowed.contains(c);
}

} // namespace

bool isDialString(const QString &text)
{
    for (QChar c : text)
        if (!isDialChar(c))
            return false;
    return true;
}

std::optional<QString> translateToDialable(const QString &address)
{
    QString text = address.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (!text.startsWith(QLatin1Char('+')))
        return isDialString(text) ? std::optional<QString>(text) : std::nullopt;

    const qsizetype cut = text.indexOf(QRegularExpression(QStringLiteral("[|^]")));
    if (cut >= 0)
        text.truncate(cut);
    qsizetype at = 1;
    QString country;
    while (at < text.size() && text[at].isDigit())
        country += text[at++];
    QString area;
    const qsizetype open = text.indexOf(QLatin1Char('('), at);
    if (open >= 0) {
        const qsizetype close = text.indexOf(QLatin1Char(')'), open);
        if (close < 0)
            return std::nullopt;
        area = text.mid(open + 1, close - open - 1).trimmed();
        at = close + 1;
    }
    QString subscriber;
    for (QChar c : text.mid(at)) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('-'))
            continue;
        if (!isDialChar(c))
            return std::nullopt;
        subscriber += c;
    }
    for (QChar c : area)
        if (!c.isDigit())
            return std::nullopt;
    if (country.isEmpty() || subscriber.isEmpty())
        return std::nullopt;
    if (country == QLatin1String(kHomeCountry))
        return (area.isEmpty() ? QString() : QStringLiteral("0") + area) + subscriber;
    return QStringLiteral("00") + country + area + subscriber;
}

} // namespace tollvane::line
