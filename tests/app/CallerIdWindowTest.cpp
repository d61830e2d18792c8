// The caller-ID window and the main window's caller-ID handler, on a scripted line.
#include "app/ConsoleFixture.h"

#include "app/CallerIdWindow.h"
#include "contacts/ui/Ttxlfrm.h"
#include "fax/engine/TApdReceiveFax.h"
#include "line/port/TApdComPort.h"
#include "platform/Gbk.h"
#include "records/CallLog.h"
#include "records/ContactFixture.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace tollvane;
using tollvane::testing::ConsoleTest;
using tollvane::testing::MessageBoxAnswerer;
using tollvane::testing::WorkFolder;

namespace {

class CallerIdTest : public ConsoleTest {
protected:
    app::Tcallidfrm &window(app::Tmainfrm &w)
    {
        m_callid = std::make_unique<app::Tcallidfrm>(&w);
        app::MainWindowLinks links = w.links();
        links.callidfrm = m_callid.get();
        w.setLinks(links);
        return *m_callid;
    }
    void TearDown() override
    {
        m_callid.reset();
        // The address books "贮存" opened belong to the application.
        std::vector<QPointer<QWidget>> books;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (qobject_cast<QWidget *>(top) && dynamic_cast<contacts::ui::Ttxlfrm *>(top))
                books.emplace_back(top);
        for (const QPointer<QWidget> &book : books)
            delete book.data();
        ConsoleTest::TearDown();
    }
    static void writeContacts()
    {
        WorkFolder::write(QStringLiteral("kqd2005.txl"),
                          tollvane::testing::contactBytes(QStringLiteral("张三"), QStringLiteral("我的朋友"),
                                                          QStringLiteral("5551234")));
    }
    std::unique_ptr<app::Tcallidfrm> m_callid;
};

TEST_F(CallerIdTest, WindowDesign)
{
    app::Tmainfrm &w = createMain();
    app::Tcallidfrm &c = window(w);
    EXPECT_EQ(c.windowTitle(), QStringLiteral("来电显示"));
    EXPECT_EQ(c.size(), QSize(199, 127));
    EXPECT_EQ(c.Label1->text(), QStringLiteral("呼叫客户："));
    EXPECT_EQ(c.Label2->text(), QStringLiteral("电话号码："));
    const QStringList buttons{c.Button1->text(), c.Button2->text(), c.Button4->text(), c.Button3->text()};
    EXPECT_EQ(buttons, (QStringList{"回拔", "贮存", "传真", "退出"}));
    EXPECT_FALSE(c.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(c.isVisible());
}

TEST_F(CallerIdTest, ReportShowsTheNameFromTheContactFileAndLogsIt)
{
    // (number, contact file present, name shown and logged)
    struct Case {
        QString number;
        bool contacts;
        QString name;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("5551234"), true, QStringLiteral("张三")},
        {QStringLiteral("5559999"), true, QStringLiteral("新号码")},
        {QStringLiteral("5551234"), false, QString()},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.number.toStdString() + (k.contacts ? " with contacts" : " without contacts"));
        WorkFolder folder;
        if (k.contacts)
            writeContacts();
        app::Tmainfrm &w = createMain();
        app::Tcallidfrm &c = window(w);
        w.ApdTapiDevice1TapiCallerID(k.number, QStringLiteral("Exchange Name"));
        EXPECT_EQ(w.CallerNumber, k.number);
        EXPECT_TRUE(c.isVisible());
        EXPECT_EQ(c.Label4->text(), k.number);
        EXPECT_EQ(c.Label3->text(), k.name);
        const QString log = gbk::decode(WorkFolder::read(records::kIncomingLogFile));
        EXPECT_TRUE(log.endsWith(QStringLiteral("]-[%1]-[%2]\r\n").arg(k.name, k.number)))
            << log.toStdString();
        m_callid.reset();
        m_main.reset();
    }
}

TEST_F(CallerIdTest, SecondReportWhileOpenUpdatesNumberAndLogButNotTheWindow)
{
    writeContacts();
    app::Tmainfrm &w = createMain();
    app::Tcallidfrm &c = window(w);
    w.ApdTapiDevice1TapiCallerID(QStringLiteral("5551234"), QString());
    w.ApdTapiDevice1TapiCallerID(QStringLiteral("5550000"), QString());
    EXPECT_EQ(w.CallerNumber, QStringLiteral("5550000"));
    EXPECT_EQ(c.Label4->text(), QStringLiteral("5551234"));
    EXPECT_EQ(c.Label3->text(), QStringLiteral("张三"));
    const QStringList log = gbk::decode(WorkFolder::read(records::kIncomingLogFile))
                                .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(log.size(), 2);
    EXPECT_TRUE(log[1].endsWith(QStringLiteral("]-[新号码]-[5550000]")));
}

TEST_F(CallerIdTest, CallBackDialsTheNumberAsStartCallDoes)
{
    app::Tmainfrm &w = startConsole();
    app::Tcallidfrm &c = window(w);
    w.CallerNumber = QStringLiteral("5551234");
    c.show();
    QTest::mouseClick(c.Button1, Qt::LeftButton);
    EXPECT_FALSE(c.isVisible());
    EXPECT_EQ(w.Edit1->text(), QStringLiteral("5551234"));
    ASSERT_TRUE(waitFor(
        [&] { return line().lastRequest(line::testing::ScriptedProvider::Op::MakeCall).has_value(); }));
    EXPECT_EQ(line().lastRequest(line::testing::ScriptedProvider::Op::MakeCall)->dialString,
              QStringLiteral("5551234"));
    EXPECT_EQ(w.CallMode, app::cmDialing);
}

TEST_F(CallerIdTest, CallBackWithoutANumberAsksForOneAfterClosing)
{
    app::Tmainfrm &w = startConsole();
    app::Tcallidfrm &c = window(w);
    c.show();
    MessageBoxAnswerer boxes;
    QTest::mouseClick(c.Button1, Qt::LeftButton);
    EXPECT_EQ(boxes.texts, QStringList{QStringLiteral("请输入电话号码！")});
    EXPECT_FALSE(c.isVisible());
    EXPECT_FALSE(line().lastRequest(line::testing::ScriptedProvider::Op::MakeCall).has_value());
}

TEST_F(CallerIdTest, StoreOpensAnAddressBookWithNameAndNumber)
{
    writeContacts();
    app::Tmainfrm &w = createMain();
    app::Tcallidfrm &c = window(w);
    w.ApdTapiDevice1TapiCallerID(QStringLiteral("5559999"), QString());
    QTest::mouseClick(c.Button2, Qt::LeftButton);
    EXPECT_FALSE(c.isVisible());
    contacts::ui::Ttxlfrm *book = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *b = dynamic_cast<contacts::ui::Ttxlfrm *>(top); b && b->isVisible())
            book = b;
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->Edit1->text(), QStringLiteral("新号码"));
    EXPECT_EQ(book->Edit2->text(), QStringLiteral("5559999"));
}

TEST_F(CallerIdTest, FaxButtonFollowsVoiceAndReportsWhenThereIsNoPort)
{
    app::Tmainfrm &w = createMain(); // not shown: voice is off
    app::Tcallidfrm &c = window(w);
    c.show();
    EXPECT_FALSE(c.Button4->isEnabled());
    c.hide();

    m_main.reset();
    m_callid.reset();
    app::Tmainfrm &v = startConsole();
    app::Tcallidfrm &d = window(v);
    d.show();
    ASSERT_TRUE(d.Button4->isEnabled());
    QTest::mouseClick(d.Button4, Qt::LeftButton);
    // No call has a data port: the error is shown and the window stays open.
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(v.Timer4->isActive());
    EXPECT_TRUE(m_lines.errors.join('\n').contains(QStringLiteral("Port not open")))
        << m_lines.errors.join('\n').toStdString();
}

TEST_F(CallerIdTest, FaxButtonOnAnAnsweredCallSwitchesItToDataModeAndReceives)
{
    app::Tmainfrm &w = startConsole();
    w.Timer3->setInterval(5000);
    app::Tcallidfrm &c = window(w);
    const auto call = callIn(QStringLiteral("5551234"));
    ASSERT_TRUE(waitFor([&] { return w.ReplyWindowOpen && c.isVisible(); }));
    QTest::mouseClick(c.Button4, Qt::LeftButton);
    EXPECT_FALSE(c.isVisible());
    EXPECT_TRUE(w.ApdComPort1->Open());
    EXPECT_TRUE(w.Timer4->isActive());
    EXPECT_TRUE(w.ApdReceiveFax1->InProgress());
    // The voice menu is left as it was, but the reply window's end plays nothing into
    // the fax call.
    EXPECT_TRUE(w.AwaitingMenuKey);
    w.Timer3->setInterval(50);
    w.Timer3->start();
    settle(300);
    EXPECT_NE(w.ApdTapiDevice1->WaveState, line::wsPlaying);
    EXPECT_TRUE(m_lines.errors.isEmpty()) << m_lines.errors.join('\n').toStdString();
    line().hangUp(call);
    ASSERT_TRUE(waitRearmed(15000));
    EXPECT_FALSE(w.ApdReceiveFax1->InProgress());
}

TEST_F(CallerIdTest, FaxButtonDuringTheGreetingStopsItBeforeTheFaxTakesTheCall)
{
    app::Tmainfrm &w = startConsole();
    tollvane::testing::writeLineWave(QStringLiteral("greet.wav"), std::vector<std::int16_t>(8000 * 4, 1000));
    app::Tcallidfrm &c = window(w);
    const auto call = callIn(QStringLiteral("5551234"));
    ASSERT_TRUE(waitWave(line::wsPlaying));
    ASSERT_TRUE(c.isVisible());
    QTest::mouseClick(c.Button4, Qt::LeftButton);
    EXPECT_TRUE(w.ApdComPort1->Open());
    EXPECT_TRUE(waitWave(line::wsIdle, 2000)) << "the greeting does not play into the fax";
    line().hangUp(call);
    ASSERT_TRUE(waitRearmed(15000));
}

TEST_F(CallerIdTest, ExitHides)
{
    app::Tmainfrm &w = createMain();
    app::Tcallidfrm &c = window(w);
    c.show();
    QTest::mouseClick(c.Button3, Qt::LeftButton);
    EXPECT_FALSE(c.isVisible());
}

} // namespace
