#include "platform/ErrorReport.h"
#include "platform/ApdException.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace tollvane {
namespace {

class ErrorReportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setErrorReporter([this](const QString &text) { m_reports << text; });
    }
    void TearDown() override { setErrorReporter({}); }
    QStringList m_reports;
};

TEST_F(ErrorReportTest, GuardedReportsWhatEscapes)
{
    struct Case {
        std::function<void()> work;
        const char *text;
    };
    const Case cases[] = {
        {[] { throw ETapiBusy(apd::ecTapiBusy, QStringLiteral("TAPI already open, dialing or answering")); },
         "TAPI already open, dialing or answering"},
        {[] { throw std::runtime_error("disk full"); }, "disk full"},
        {[] { throw std::runtime_error(QStringLiteral("无法写入").toStdString()); }, "无法写入"},
        {[] { throw 42; }, "Unknown error"},
    };
    for (const Case &c : cases) {
        m_reports.clear();
        EXPECT_FALSE(guarded(c.work));
        EXPECT_EQ(m_reports, QStringList{QString::fromUtf8(c.text)});
    }
    m_reports.clear();
    EXPECT_TRUE(guarded([] {}));
    EXPECT_TRUE(m_reports.isEmpty());
}

// The way every timer and slot runs: the exception ends that handler, the loop goes on.
TEST_F(ErrorReportTest, ExceptionInATimerSlotStaysInsideTheSlot)
{
    QEventLoop loop;
    bool laterTimerRan = false;
    bool afterThrow = false;
    QTimer::singleShot(0, [&] {
        guarded([&] {
            throw EAPDException(apd::ecTapiWaveFail, QStringLiteral("TAPI wave file error"));
            afterThrow = true;
        });
    });
    QTimer::singleShot(20, [&] {
        laterTimerRan = true;
        loop.quit();
    });
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(laterTimerRan);
    EXPECT_FALSE(afterThrow);
    EXPECT_EQ(m_reports, QStringList{QStringLiteral("TAPI wave file error")});
}

TEST_F(ErrorReportTest, AThrowingReporterDoesNotEscape)
{
    setErrorReporter([](const QString &) { throw std::logic_error("reporter broke"); });
    bool ok = true;
    EXPECT_NO_THROW(ok = guarded([] { throw std::runtime_error("x"); }));
    EXPECT_FALSE(ok);
}

TEST_F(ErrorReportTest, DescribesExceptionsWithTheirMessage)
{
    EXPECT_EQ(describeException(std::make_exception_ptr(
                  ETapiNoSelect(apd::ecTapiNoSelect, QStringLiteral("No TAPI device selected")))),
              QStringLiteral("No TAPI device selected"));
    // A detail goes on a line of its own beneath the message, which stays as it is.
    EXPECT_EQ(describeException(std::make_exception_ptr(ETapiWaveFail(0, QStringLiteral("MMIO Write Error"),
                                                                      QStringLiteral("The disk is full.")))),
              QStringLiteral("MMIO Write Error\nThe disk is full."));
}

} // namespace
} // namespace tollvane
