#include "line/service/ProviderRegistry.h"
#include "line/sim/SimProvider.h"

namespace tollvane::line::sim {

void registerSimProvider()
{
    registerProviderFactory(QStringLiteral("sim"), [](const ProviderConfig &config) {
        SimOptions options;
        // telephony.ini may rename the line or move the control socket; "socket=" empty
        // leaves the program without one.
        if (auto it = config.keys.find(QStringLiteral("name"));
            it != config.keys.end() && !it->second.isEmpty())
            options.lineName = it->second;
        if (auto it = config.keys.find(QStringLiteral("socket")); it != config.keys.end())
            options.socketPath = it->second;
        return std::unique_ptr<LineProvider>(std::make_unique<SimProvider>(options));
    });
}

} // namespace tollvane::line::sim
