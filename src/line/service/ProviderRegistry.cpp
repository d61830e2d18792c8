#include "line/service/ProviderRegistry.h"

#include "platform/ErrorReport.h"

#include <QFile>
#include <QFileInfo>
#include <QtDebug>

namespace tollvane::line {

namespace {

std::map<QString, ProviderFactory> &factories()
{
    static std::map<QString, ProviderFactory> registry;
    return registry;
}

} // namespace

void registerProviderFactory(const QString &name, ProviderFactory factory)
{
    factories()[name.toLower()] = std::move(factory);
}

bool hasProviderFactory(const QString &name)
{
    return factories().count(name.toLower()) != 0;
}

std::vector<ProviderConfig> readTelephonyIni(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return parseTelephonyIni(file.readAll(), QFileInfo(path).absolutePath());
}

std::vector<ProviderConfig> parseTelephonyIni(const QByteArray &text, const QString &folder)
{
    std::vector<ProviderConfig> sections;
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            ProviderConfig config;
            config.section = line.mid(1, line.size() - 2).trimmed();
            config.folder = folder;
            sections.push_back(std::move(config));
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0 || sections.empty())
            continue; // a key before any section, or no key at all: not ours to guess
        const QString key = line.left(eq).trimmed().toLower();
        sections.back().keys[key] = line.mid(eq + 1).trimmed();
    }
    for (ProviderConfig &config : sections) {
        auto it = config.keys.find(QStringLiteral("provider"));
        config.provider = (it != config.keys.end() ? it->second : config.section).toLower();
    }
    return sections;
}

std::vector<std::unique_ptr<LineProvider>> loadProviders(const QString &path)
{
    std::vector<std::unique_ptr<LineProvider>> providers;
    for (const ProviderConfig &config : readTelephonyIni(path)) {
        auto it = factories().find(config.provider);
        if (it == factories().end()) {
            qWarning().noquote() << "telephony.ini: section" << config.section << "names no known provider";
            continue;
        }
        std::unique_ptr<LineProvider> provider;
        const bool ok = guarded([&] { provider = it->second(config); });
        if (!ok || !provider) {
            qWarning().noquote() << "telephony.ini: the line of section" << config.section
                                 << "could not be set up";
            continue;
        }
        providers.push_back(std::move(provider));
    }
    if (providers.empty()) {
        auto it = factories().find(QStringLiteral("sim"));
        if (it != factories().end()) {
            ProviderConfig config;
            config.section = config.provider = QStringLiteral("sim");
            config.folder = QFileInfo(path).absolutePath();
            if (auto provider = it->second(config))
                providers.push_back(std::move(provider));
        }
    }
    return providers;
}

} // namespace tollvane::line
