#pragma once

#include "line/service/TelephonyService.h"
#include "support/line/ScriptedProvider.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <vector>

// A telephony service over one scripted provider, with one line application whose
// callback records every message.
namespace tollvane::line::testing {

class ServiceFixture : public ::testing::Test {
protected:
    static constexpr std::uintptr_t kInstance = 0xC0FFEE;

    void SetUp() override
    {
        auto provider = std::make_unique<ScriptedProvider>();
        scripted = provider.get();
        std::vector<std::unique_ptr<LineProvider>> providers;
        providers.push_back(std::move(provider));
        TelephonyService::install(std::make_unique<TelephonyService>(std::move(providers)));
        ASSERT_EQ(service().initialize([this](const LineMessage &m) { messages.push_back(m); },
                                       QStringLiteral("test"), &app, &numDevices),
                  0);
    }

    void TearDown() override { TelephonyService::install(nullptr); }

    static TelephonyService &service() { return TelephonyService::instance(); }

    // Lets every queued message through.
    static void settle()
    {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::sendPostedEvents();
    }

    LineHandle openLine(std::uint32_t privileges = Privilege::Owner,
                        std::uint32_t media = MediaMode::AutomatedVoice)
    {
        LineHandle line = 0;
        EXPECT_EQ(service().open(app, 0, &line, kApiVersion, 0, kInstance, privileges, media), 0);
        EXPECT_EQ(service().setStatusMessages(line, LineDevStateBit::All, kAllAddressStates), 0);
        return line;
    }

    std::vector<LineMessage> take()
    {
        settle();
        std::vector<LineMessage> out;
        out.swap(messages);
        return out;
    }

    ScriptedProvider *scripted = nullptr;
    LineAppHandle app = 0;
    std::uint32_t numDevices = 0;
    std::vector<LineMessage> messages;
};

} // namespace tollvane::line::testing
