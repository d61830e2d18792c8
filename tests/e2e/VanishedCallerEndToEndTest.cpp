// A caller whose phone disappears while our line rings (its tollvane-phone killed), and
// the next caller some seconds later: that caller is answered, leaves a whole message,
// and the console returns to waiting. Real time on the simulated exchange.
#include "e2e/ConsoleProgram.h"

#include <QElapsedTimer>

#include <csignal>

using namespace tollvane;
using tollvane::e2e::Phone;
using tollvane::e2e::Program;

namespace {

struct VanishCase {
    const char *name;
    int nextCallerAfterMs; // after the first caller vanished
    int signal;            // how its phone went
};

void PrintTo(const VanishCase &c, std::ostream *os)
{
    *os << c.name;
}

class VanishedCaller : public ::testing::TestWithParam<VanishCase> {};

TEST_P(VanishedCaller, NextCallerIsAnsweredAndTheLineRearms)
{
    const VanishCase &c = GetParam();
    Program program;
    program.writeSettings(2);
    line::sim::writeLineWave(program.path(QStringLiteral("say.wav")), e2e::speech(3));
    program.start();

    Phone vanishing(program);
    vanishing.start({"call", "--from", "13700000001", "wait-answer:30", "hangup"});
    ASSERT_TRUE(program.waitStatus(QStringLiteral("有来电……"), 5000));
    // Inside the first ring's silence, long before the second ring answers.
    QThread::msleep(1500);
    ASSERT_EQ(::kill(pid_t(vanishing.pid()), c.signal), 0);
    vanishing.finish(5000);
    QElapsedTimer sinceVanished;
    sinceVanished.start();

    if (c.nextCallerAfterMs >= 5000) {
        // Time enough for the console to come back to waiting by itself first.
        ASSERT_TRUE(program.waitRearmed(c.nextCallerAfterMs - 1000)) << program.statuses.join('|').toStdString();
    }
    const qint64 left = c.nextCallerAfterMs - sinceVanished.elapsed();
    if (left > 0)
        QThread::msleep(static_cast<unsigned long>(left));

    Phone next(program);
    next.start({"call", "--from", "13900000002", "wait-answer:20", "keys:1", "wait:0.5",
                "play:" + program.path(QStringLiteral("say.wav")), "hangup"});
    ASSERT_EQ(next.finish(40000), 0) << next.output().toStdString();
    ASSERT_TRUE(program.waitRearmed(20000)) << program.statuses.join('|').toStdString();

    const QStringList messages = program.recordings(QStringLiteral("P*.wav"));
    ASSERT_EQ(messages.size(), 1) << messages.join(',').toStdString();
    EXPECT_TRUE(messages[0].endsWith(QStringLiteral("D13900000002.wav"))) << messages[0].toStdString();
    const auto message = line::sim::readLineWave(program.path(QStringLiteral("wavers/") + messages[0]));
    ASSERT_TRUE(message.ok()) << message.error.toStdString();
    // The whole message, not one cut off by a close still pending from the first call.
    EXPECT_GE(e2e::loudSeconds(message.samples), 2.0);
}

INSTANTIATE_TEST_SUITE_P(Timings, VanishedCaller,
                         ::testing::Values(VanishCase{"OneSecondLater", 1000, SIGKILL},
                                           VanishCase{"TenSecondsLater", 10000, SIGINT},
                                           VanishCase{"TwentySecondsLater", 20000, SIGKILL},
                                           VanishCase{"ThirtyFiveSecondsLater", 35000, SIGINT}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
