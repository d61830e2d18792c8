#pragma once

// Our side of a fax call on the simulated exchange, for tests whose far end is another
// process (tollvane-phone, or a fax program on its pty modem): the exchange runs in the
// test's process with its control socket in a fresh home folder, our line answers what
// rings, and each connected call's audio is handed to the test, which runs a FaxSession
// on it, all in real time.
#include "fax/engine/FaxSession.h"

#include "line/service/LineTypes.h"
#include "line/sim/SimProvider.h"

#include <QDir>
#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tollvane::fax::test {

// Answers what rings, and hands every connected call to `connected` on the test's thread.
class OurLine : public QObject, public line::ProviderEvents {
public:
    explicit OurLine(line::sim::SimProvider &provider) : m_provider(provider) {}
    std::function<void(line::ProviderCallId)> connected;

    void callOffered(int, line::ProviderCallId call, const line::CallInfo &) override
    {
        QMetaObject::invokeMethod(
            this, [this, call] { m_provider.answer(call); }, Qt::QueuedConnection);
    }
    void ring(int, line::ProviderCallId, int) override {}
    void callState(line::ProviderCallId call, std::uint32_t state, std::uint32_t) override
    {
        if (state == line::CallStateBit::Connected)
            QMetaObject::invokeMethod(
                this, [this, call] { connected(call); }, Qt::QueuedConnection);
    }
    void callInfo(line::ProviderCallId, const line::CallInfo &, std::uint32_t) override {}
    void digit(line::ProviderCallId, char) override {}
    void lineState(int, std::uint32_t) override {}
    void lineCreated(int) override {}

private:
    line::sim::SimProvider &m_provider;
};

class SimFaxLineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_old = QDir::currentPath();
        QDir::setCurrent(m_home.path());
        m_provider = std::make_unique<line::sim::SimProvider>();
        m_line = std::make_unique<OurLine>(*m_provider);
        m_provider->start(m_line.get());
        m_started = true;
        ASSERT_EQ(m_provider->openLine(0, line::MediaMode::AutomatedVoice), 0);
    }
    void TearDown() override
    {
        if (!m_started)
            return; // skipped before the line was set up
        m_session.reset();
        m_provider->stop();
        QDir::setCurrent(m_old);
    }
    QString path(const char *name) const { return m_home.filePath(QLatin1String(name)); }

    // The session runs on every call our line connects.
    void runOnConnect(const FaxEndpointConfig &config)
    {
        m_session = std::make_unique<FaxSession>(config);
        m_line->connected = [this](line::ProviderCallId call) { m_session->start(m_provider->audio(call)); };
    }

    QTemporaryDir m_home;
    std::unique_ptr<line::sim::SimProvider> m_provider;
    std::unique_ptr<OurLine> m_line;
    std::unique_ptr<FaxSession> m_session;

private:
    QString m_old;
    bool m_started = false;
};

} // namespace tollvane::fax::test
