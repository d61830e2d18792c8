#pragma once

#include "app/MainWindow.h"
#include "line/voice/TApdTapiDevice.h"
#include "platform/MessagePump.h"
#include "records/LineFixture.h"
#include "records/WorkFolder.h"

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace tollvane::testing {

// Answers every message box that opens while it lives, keeping their texts.
class MessageBoxAnswerer {
public:
    MessageBoxAnswerer()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                    texts << box->text();
                    box->accept();
                }
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QTimer m_timer;
};

// A main window in a fresh program folder on scripted lines.
class MainWindowTest : public ::testing::Test {
protected:
    explicit MainWindowTest(
        std::vector<line::ProviderLine> lines = {line::testing::ScriptedProvider::defaultLine()})
        : m_lines(std::move(lines))
    {
    }
    void TearDown() override { m_main.reset(); }

    app::Tmainfrm &createMain()
    {
        m_main = std::make_unique<app::Tmainfrm>();
        return *m_main;
    }
    app::Tmainfrm &showMain()
    {
        if (!m_main)
            createMain();
        m_main->show();
        return *m_main;
    }
    static void settle(std::uint32_t ms = 30) { Delay(ms); }

    WorkFolder m_folder;
    ScriptedLines m_lines;
    std::unique_ptr<app::Tmainfrm> m_main;
};

} // namespace tollvane::testing
