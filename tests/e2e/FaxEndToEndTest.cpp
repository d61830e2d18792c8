// Fax from the voice menu end to end: the real program on the simulated exchange with
// tollvane-phone as the caller, in real time.
#include "e2e/ConsoleProgram.h"

using namespace tollvane;
using tollvane::e2e::Phone;
using tollvane::e2e::Program;

namespace {

QString join(const QStringList &l)
{
    return l.join(QStringLiteral(" | "));
}

TEST(FaxEndToEnd, VoiceCallerAtKeyTwoEndsInTheFaxTimeOutAndTheLineArmed)
{
    Program program;
    program.writeSettings(1);
    line::sim::writeLineWave(program.path(QStringLiteral("say.wav")), e2e::speech(6));
    program.start();

    Phone caller(program);
    caller.start({"call", "--from", "13800138000", "wait-answer:30", "keys:2", "wait:0.5",
                  "play:" + program.path(QStringLiteral("say.wav")), "wait-hangup:55"});
    ASSERT_EQ(caller.finish(58000), 0) << caller.output().toStdString();
    ASSERT_TRUE(program.waitRearmed(15000)) << join(program.statuses).toStdString();
    EXPECT_FALSE(program.statuses.contains(QStringLiteral("传真自动接收完成！")));
    EXPECT_TRUE(QDir(program.path("FAXs")).entryList({"*.FAX"}, QDir::Files).isEmpty());
}

} // namespace
