// The command line of tollvane-phone: every step and option it takes, and what it refuses
// before connecting to the program.
#include "PhoneArgs.h"

#include <gtest/gtest.h>

namespace tollvane::phone {
namespace {

QStringList words(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *i : items)
        out << QString::fromUtf8(i);
    return out;
}

struct StepCase {
    const char *text;
    Step::Kind kind;
    double seconds;
    double value;
    const char *argument; // nullptr: not checked
};

class PhoneSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(PhoneSteps, EveryStepIsReadWithItsValues)
{
    const StepCase &c = GetParam();
    QString error;
    const auto step = parseStep(QString::fromUtf8(c.text), &error);
    ASSERT_TRUE(step) << error.toStdString();
    EXPECT_EQ(step->kind, c.kind);
    EXPECT_DOUBLE_EQ(step->seconds, c.seconds);
    EXPECT_DOUBLE_EQ(step->value, c.value);
    if (c.argument) {
        EXPECT_EQ(step->argument, QString::fromUtf8(c.argument));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, PhoneSteps,
    ::testing::Values(StepCase{"wait-answer", Step::Kind::WaitAnswer, -1, 0, nullptr},
                      StepCase{"wait-answer:15", Step::Kind::WaitAnswer, 15, 0, nullptr},
                      StepCase{"wait:0.5", Step::Kind::Wait, 0.5, 0, nullptr},
                      StepCase{"keys:0123456789*#", Step::Kind::Keys, -1, 0, "0123456789*#"},
                      StepCase{"keys-inband:7", Step::Kind::KeysInBand, -1, 0, "7"},
                      StepCase{"play:/tmp/hello.wav", Step::Kind::Play, -1, 0, "/tmp/hello.wav"},
                      StepCase{"tone:450:1.5", Step::Kind::Tone, 1.5, 450, nullptr},
                      StepCase{"silence:2", Step::Kind::Silence, 2, 0, nullptr},
                      StepCase{"noise:-40", Step::Kind::Noise, -1, -40, nullptr},
                      StepCase{"hangup", Step::Kind::Hangup, -1, 0, nullptr},
                      StepCase{"wait-hangup", Step::Kind::WaitHangup, -1, 0, nullptr},
                      StepCase{"wait-hangup:30", Step::Kind::WaitHangup, 30, 0, nullptr},
                      StepCase{"fax-send:/tmp/page.fax", Step::Kind::FaxSend, -1, 0, "/tmp/page.fax"},
                      StepCase{"fax-receive:/tmp/in.fax", Step::Kind::FaxReceive, -1, 0, "/tmp/in.fax"}));

TEST(PhoneSteps, MalformedStepsAreRefused)
{
    for (const char *text : {"",           "dance",       "wait",
                             "wait:",      "wait:-1",     "wait:x",
                             "wait:inf",   "wait:1:2",    "wait-answer:soon",
                             "keys:",      "keys:12e",    "keys-inband:9 9",
                             "play:",      "tone:450",    "tone:450.5:1",
                             "tone:10:1",  "tone:450:-1", "silence",
                             "noise:",     "noise:5",     "noise:loud",
                             "hangup:now", "fax-send:"}) {
        QString error;
        EXPECT_FALSE(parseStep(QString::fromUtf8(text), &error)) << text;
        EXPECT_TRUE(error.contains(QLatin1String("bad step"))) << text << ": " << error.toStdString();
    }
}

TEST(PhoneCommandLine, CallAnswerAndStatusWithTheirOptions)
{
    QString error;
    auto call =
        parseArgs(words({"--home", "/tmp/h", "call", "--from", "13800138000", "--name", "张三", "--cid",
                         "number", "--media", "fax", "--record", "/tmp/r.wav", "wait-answer:5", "hangup"}),
                  &error);
    ASSERT_TRUE(call) << error.toStdString();
    EXPECT_EQ(call->command, Args::Command::Call);
    EXPECT_EQ(call->home, QStringLiteral("/tmp/h"));
    EXPECT_EQ(call->from, QStringLiteral("13800138000"));
    EXPECT_EQ(call->name, QStringLiteral("张三"));
    EXPECT_EQ(call->media, QStringLiteral("fax"));
    EXPECT_EQ(call->record, QStringLiteral("/tmp/r.wav"));
    ASSERT_EQ(call->steps.size(), 2u);

    for (const char *cid : {"blocked", "out-of-area", "unknown", "unavailable", "none"})
        EXPECT_TRUE(parseArgs(words({"call", "--cid", cid, "hangup"}), &error)) << cid;
    for (const char *media : {"voice", "interactive", "data", "fax"})
        EXPECT_TRUE(parseArgs(words({"call", "--from", "1", "--media", media, "hangup"}), &error)) << media;

    auto answer = parseArgs(
        words({"answer", "5551234", "--after-rings", "2", "--record", "/tmp/a.wav", "keys:1"}), &error);
    ASSERT_TRUE(answer) << error.toStdString();
    EXPECT_EQ(answer->number, QStringLiteral("5551234"));
    EXPECT_EQ(answer->mode, QStringLiteral("after-rings"));
    EXPECT_EQ(answer->rings, 2);
    EXPECT_EQ(answer->steps.size(), 1u);
    EXPECT_EQ(answer->setupDelay, -1) << "the exchange's own unless given";
    auto delayed =
        parseArgs(words({"answer", "5551234", "--after-rings", "2", "--setup-delay", "1.5"}), &error);
    ASSERT_TRUE(delayed) << error.toStdString();
    EXPECT_EQ(delayed->setupDelay, 1.5);
    auto busy = parseArgs(words({"answer", "5551234", "--busy"}), &error);
    ASSERT_TRUE(busy);
    EXPECT_EQ(busy->mode, QStringLiteral("busy"));
    auto never = parseArgs(words({"answer", "5551234", "--no-answer"}), &error);
    ASSERT_TRUE(never);
    EXPECT_EQ(never->mode, QStringLiteral("no-answer"));

    // A dialled fax machine: answers on the first ring and receives, before any step given.
    auto faxMachine =
        parseArgs(words({"answer", "5551234", "--fax-receive", "/tmp/in.tif", "hangup"}), &error);
    ASSERT_TRUE(faxMachine) << error.toStdString();
    EXPECT_EQ(faxMachine->mode, QStringLiteral("after-rings"));
    EXPECT_EQ(faxMachine->rings, 1);
    ASSERT_EQ(faxMachine->steps.size(), 2u);
    EXPECT_EQ(faxMachine->steps[0].kind, Step::Kind::FaxReceive);
    EXPECT_EQ(faxMachine->steps[0].argument, QStringLiteral("/tmp/in.tif"));
    EXPECT_TRUE(faxMachine->hasFaxStep());
    EXPECT_EQ(faxMachine->faxId, QStringLiteral("5551234"));
    EXPECT_TRUE(faxMachine->ecm);
    auto faxCaller = parseArgs(words({"call", "--from", "13800138000", "--fax-id", "FAR FAX 7", "--no-ecm",
                                      "keys:2", "fax-send:/tmp/p.fax"}),
                               &error);
    ASSERT_TRUE(faxCaller) << error.toStdString();
    EXPECT_EQ(faxCaller->faxId, QStringLiteral("FAR FAX 7"));
    EXPECT_FALSE(faxCaller->ecm);
    EXPECT_TRUE(faxCaller->hasFaxStep());
    EXPECT_FALSE(call->hasFaxStep());

    auto status = parseArgs(words({"--home", "/tmp/h", "status"}), &error);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->command, Args::Command::Status);
}

TEST(PhoneCommandLine, MalformedCommandLinesAreRefusedWithAReason)
{
    struct Case {
        QStringList args;
        const char *reason;
    };
    const Case cases[] = {
        {{}, "expected a command"},
        {words({"--home"}), "--home needs a value"},
        {words({"ring"}), "unknown command"},
        {words({"status", "now"}), "status takes no arguments"},
        {words({"call", "hangup"}), "--from"},
        {words({"call", "--from", "12ab"}), "malformed number"},
        {words({"call", "--from", "1", "--cid", "secret"}), "--cid"},
        {words({"call", "--from", "1", "--media", "video"}), "--media"},
        {words({"call", "--from", "1", "--record"}), "--record needs a value"},
        {words({"call", "--from", "1", "hangup", "--record", "x.wav"}), "after the steps"},
        {words({"call", "--from", "1", "--after-rings", "2"}), "unknown option"},
        {words({"answer"}), "answer needs a NUMBER"},
        {words({"answer", "55a1"}), "malformed number"},
        {words({"answer", "5551234"}), "answer needs --after-rings"},
        {words({"answer", "5551234", "--after-rings", "many"}), "--after-rings needs a count"},
        {words({"answer", "5551234", "--after-rings", "-1"}), "--after-rings needs a count"},
        {words({"answer", "5551234", "--busy", "--no-answer"}), "only one of"},
        {words({"answer", "5551234", "--after-rings", "2", "--busy"}), "only one of"},
        {words({"answer", "5551234", "--from", "1", "--busy"}), "unknown option"},
        {words({"answer", "5551234", "--busy", "--setup-delay", "soon"}), "--setup-delay needs seconds"},
        {words({"answer", "5551234", "--busy", "--setup-delay", "31"}), "--setup-delay needs seconds"},
        {words({"call", "--from", "1", "--setup-delay", "2"}), "unknown option"},
        {words({"call", "--from", "1", "--fax-receive", "x.fax"}), "unknown option"},
        {words({"answer", "5551234", "--busy", "--fax-receive", "x.fax"}), "needs a number that answers"},
        {words({"answer", "5551234", "--fax-receive"}), "--fax-receive needs a value"},
        {words({"call", "--from", "1", "--fax-id", "123456789012345678901"}), "--fax-id"},
        {words({"call", "--from", "1", "--fax-id", "传真"}), "--fax-id"},
    };
    for (const Case &c : cases) {
        QString error;
        EXPECT_FALSE(parseArgs(c.args, &error)) << c.args.join(u' ').toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.reason)))
            << c.args.join(u' ').toStdString() << ": " << error.toStdString();
    }
}

} // namespace
} // namespace tollvane::phone
