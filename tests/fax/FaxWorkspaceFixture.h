#pragma once

#include "fax/FaxPages.h"
#include "fax/ui/TApdFaxViewer.h"
#include "fax/ui/Tfaxmainfrm.h"
#include "fax/ui/Tfaxsendfrm.h"
#include "line/port/TApdComPort.h"
#include "line/voice/TApdTapiDevice.h"
#include "platform/FileUtil.h"
#include "platform/MessagePump.h"
#include "records/LineFixture.h"
#include "records/WorkFolder.h"

#include <QApplication>
#include <QDir>
#include <QInputDialog>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace tollvane::testing {

// Answers the dialogs that open while it lives: message boxes are accepted (their texts
// kept), the rename prompt gets the next of `answers` (none left: cancel).
class DialogAnswerer {
public:
    explicit DialogAnswerer(QStringList answers = {}) : m_answers(std::move(answers))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (!w->isVisible())
                    continue;
                if (auto *box = qobject_cast<QMessageBox *>(w)) {
                    messages << box->text();
                    box->accept();
                } else if (auto *ask = qobject_cast<QInputDialog *>(w)) {
                    prompts << ask->windowTitle() + QLatin1Char('|') + ask->labelText();
                    if (m_answers.isEmpty()) {
                        ask->reject();
                    } else {
                        ask->setTextValue(m_answers.takeFirst());
                        ask->accept();
                    }
                }
            }
        });
        m_timer.start();
    }
    QStringList messages;
    QStringList prompts;

private:
    QStringList m_answers;
    QTimer m_timer;
};

// The workspace and its send window in a fresh program folder with the three boxes, on
// scripted lines, beside a stand-in for the main window's line device.
class WorkspaceTest : public ::testing::Test {
protected:
    WorkspaceTest()
    {
        for (const char *f : {files::kFaxFolder, files::kSendBoxFolder, files::kSentBoxFolder})
            QDir().mkpath(QString::fromLatin1(f));
        mainPort = std::make_unique<line::TApdComPort>();
        mainLine = std::make_unique<line::TApdTapiDevice>();
        mainLine->SetComPort(mainPort.get());
        w = std::make_unique<fax::ui::Tfaxmainfrm>();
        send = std::make_unique<fax::ui::Tfaxsendfrm>();
        w->setSendWindow(send.get());
        w->setMainWindow(nullptr, mainLine.get());
        w->Beep = [this] { ++beeps; };
    }
    ~WorkspaceTest() override
    {
        send.reset();
        w.reset();
        mainLine.reset();
        mainPort.reset();
    }

    static void fax(const QString &path, int pages = 1)
    {
        std::vector<fax::test::TestPage> p(std::size_t(pages),
                                           fax::test::TestPage{30, false, {QRect(0, 0, 64, 8)}});
        fax::test::writeFaxPages(path, p);
    }
    QStringList listed() const
    {
        QStringList names;
        for (int i = 0; i < w->ListBox1->count(); ++i)
            names << w->ListBox1->item(i)->text();
        return names;
    }
    void chooseBox(int index)
    {
        w->SelectBox(index);
        w->ComboBox1Click();
        w->ComboBox1Change();
    }
    void clickEntry(const QString &name)
    {
        const auto items = w->ListBox1->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        w->ListBox1->setCurrentItem(items.first());
        w->ListBox1Click();
    }
    void rendered()
    {
        ASSERT_TRUE(waitUntil([this] { return !w->FaxViewer1->Busy(); }, 10000));
    }

    WorkFolder folder;
    ScriptedLines lines;
    std::unique_ptr<line::TApdComPort> mainPort;
    std::unique_ptr<line::TApdTapiDevice> mainLine;
    std::unique_ptr<fax::ui::Tfaxmainfrm> w;
    std::unique_ptr<fax::ui::Tfaxsendfrm> send;
    int beeps = 0;
};

} // namespace tollvane::testing
