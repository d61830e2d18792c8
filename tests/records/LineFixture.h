#pragma once

// A telephony service over scripted lines for window tests: no real time, no threads.
// The line device's per-user record goes to memory, and the device selection dialog is
// replaced by an answer the test chooses (cancel by default).
#include "line/DeviceSelector.h"
#include "line/LineAppStore.h"
#include "line/service/TelephonyService.h"
#include "platform/ErrorReport.h"
#include "support/line/ScriptedProvider.h"

#include <QMap>
#include <QStringList>

#include <memory>
#include <vector>

namespace tollvane::testing {

class MemoryLineAppStore : public line::LineAppStore {
public:
    QMap<QString, QString> values;
    QStringList valueNames() override { return values.keys(); }
    void writeValue(const QString &name, const QString &value) override { values[name] = value; }
    void deleteValue(const QString &name) override { values.remove(name); }
};

class ScriptedSelector : public line::DeviceSelector {
public:
    int shown = 0;
    QString choice; // empty: cancel
    bool selectDevice(line::DeviceSelectionRequest &request) override
    {
        ++shown;
        if (choice.isEmpty())
            return false;
        request.deviceName = choice;
        return true;
    }
};

// Installs the service in the constructor and removes everything in the destructor;
// also collects the error reports the windows make.
class ScriptedLines {
public:
    explicit ScriptedLines(std::vector<line::ProviderLine> lines = {
                               line::testing::ScriptedProvider::defaultLine()})
    {
        line::installLineAppStore(std::make_shared<MemoryLineAppStore>());
        selector = std::make_shared<ScriptedSelector>();
        line::installDeviceSelector(selector);
        auto p = std::make_unique<line::testing::ScriptedProvider>(std::move(lines));
        provider = p.get();
        std::vector<std::unique_ptr<line::LineProvider>> providers;
        providers.push_back(std::move(p));
        line::TelephonyService::install(std::make_unique<line::TelephonyService>(std::move(providers)));
        setErrorReporter([this](const QString &text) { errors << text; });
    }
    ~ScriptedLines()
    {
        setErrorReporter({});
        line::TelephonyService::install(nullptr);
        line::installDeviceSelector(nullptr);
        line::installLineAppStore(nullptr);
    }
    ScriptedLines(const ScriptedLines &) = delete;
    ScriptedLines &operator=(const ScriptedLines &) = delete;

    static line::ProviderLine lineNamed(const QString &name, std::uint32_t mediaModes = 0)
    {
        line::ProviderLine l = line::testing::ScriptedProvider::defaultLine(name);
        if (mediaModes)
            l.mediaModes = mediaModes;
        return l;
    }

    line::testing::ScriptedProvider *provider = nullptr;
    std::shared_ptr<ScriptedSelector> selector;
    QStringList errors;
};

} // namespace tollvane::testing
