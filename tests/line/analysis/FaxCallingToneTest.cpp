// A calling fax machine's CNG is heard; speech, songs and the shipped sounds are not
// taken for one. Speech comes from espeak-ng and music from sox, both turned into line
// audio by sox; a test whose tool is missing skips.
#include "line/analysis/FaxCallingTone.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace tollvane::line {
namespace {

using Samples = std::vector<std::int16_t>;

// `seconds` of CNG (1100 Hz, 0.5 s on, 3 s off) at `dbm0`, starting `offset` s into
// its cadence, with white noise at `noiseDbm0` (below -90: none).
Samples cng(double seconds, double dbm0, double offset = 0, double noiseDbm0 = -99)
{
    const double amplitude = 16042.0 * std::sqrt(2.0) * std::pow(10.0, dbm0 / 20.0);
    const double noiseRms = 16042.0 * std::pow(10.0, noiseDbm0 / 20.0);
    std::mt19937 random(7);
    std::normal_distribution<double> gauss(0.0, 1.0);
    Samples out(std::size_t(seconds * 8000));
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = double(i) / 8000 + offset;
        double v = std::fmod(t, 3.5) < 0.5 ? amplitude * std::sin(2 * M_PI * 1100 * t) : 0.0;
        if (noiseDbm0 > -90)
            v += noiseRms * gauss(random);
        out[i] = std::int16_t(std::lround(std::clamp(v, -32768.0, 32767.0)));
    }
    return out;
}

// Whether a detector fed `samples` in 20 ms frames hears a fax machine.
bool hearsFax(const Samples &samples)
{
    FaxCallingTone tone;
    for (std::size_t at = 0; at < samples.size(); at += 160)
        if (tone.feed(samples.data() + at, int(std::min<std::size_t>(160, samples.size() - at))))
            return true;
    return false;
}

// Line audio from a sound file (any format sox reads); empty when sox is missing.
Samples lineAudio(const QString &file)
{
    QProcess sox;
    sox.start(QStringLiteral("sox"), {file, QStringLiteral("-t"), QStringLiteral("raw"), QStringLiteral("-r"),
                                      QStringLiteral("8000"), QStringLiteral("-c"), QStringLiteral("1"),
                                      QStringLiteral("-e"), QStringLiteral("signed"), QStringLiteral("-b"),
                                      QStringLiteral("16"), QStringLiteral("-")});
    if (!sox.waitForFinished(30000) || sox.exitCode() != 0)
        return {};
    const QByteArray raw = sox.readAllStandardOutput();
    Samples out(std::size_t(raw.size() / 2));
    std::memcpy(out.data(), raw.constData(), out.size() * 2);
    return out;
}

bool have(const char *tool)
{
    return !QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty();
}

struct CngCase {
    const char *name;
    double seconds;
    double dbm0;
    double offset;
    double noise;
};

TEST(FaxCallingTone, HearsTheCallingToneOnceItsCadenceRepeats)
{
    const CngCase cases[] = {
        {"loud", 8, -10, 0, -99},
        {"quiet", 8, -35, 0, -99},
        {"starting in a gap", 9, -15, 1.2, -99},
        {"under line noise", 8, -20, 0, -45},
    };
    for (const CngCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(hearsFax(cng(c.seconds, c.dbm0, c.offset, c.noise)));
    }
}

TEST(FaxCallingTone, OneBurstAloneIsNotAFaxMachine)
{
    EXPECT_FALSE(hearsFax(cng(3.4, -10)));
    Samples silence(8000 * 10);
    EXPECT_FALSE(hearsFax(silence));
}

TEST(FaxCallingTone, SpeechAndSongsAreNotTakenForAFaxMachine)
{
    if (!have("sox"))
        GTEST_SKIP() << "sox is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Source {
        const char *name;
        QStringList command; // makes dir/<name>.wav; empty: a shipped file
        QString file;
    };
    const QString share = QStringLiteral(TOLLVANE_SHARE_DIR);
    std::vector<Source> sources = {
        {"greeting", {}, QDir(share).filePath(QStringLiteral("ask.wav"))},
        {"ring sound", {}, QDir(share).filePath(QStringLiteral("ph.wav"))},
        // A tune of plucked notes around 1100 Hz (C6 and C#6 among them), and a chord
        // held for seconds with 1108.7 Hz in it.
        {"plucked tune",
         {QStringLiteral("sox"), QStringLiteral("-n"), QStringLiteral("TUNE"), QStringLiteral("synth"),
          QStringLiteral("0.5"), QStringLiteral("pluck"), QStringLiteral("C6"), QStringLiteral("synth"),
          QStringLiteral("0.5"), QStringLiteral("pluck"), QStringLiteral("C#6"), QStringLiteral("repeat"),
          QStringLiteral("12")},
         {}},
        {"held chord",
         {QStringLiteral("sox"), QStringLiteral("-n"), QStringLiteral("TUNE"), QStringLiteral("synth"),
          QStringLiteral("4"), QStringLiteral("sine"), QStringLiteral("C#6"), QStringLiteral("sine"),
          QStringLiteral("E6"), QStringLiteral("remix"), QStringLiteral("-"), QStringLiteral("repeat"),
          QStringLiteral("3")},
         {}},
    };
    if (have("espeak-ng")) {
        sources.push_back({"speech",
                           {QStringLiteral("espeak-ng"), QStringLiteral("-v"), QStringLiteral("cmn"),
                            QStringLiteral("-w"), QStringLiteral("TUNE"),
                            QStringLiteral("您好，这里是自动应答。请在提示音后留言，按二号键发送传真。"
                                           "我们会尽快给您回电话，谢谢您的来电，再见。")},
                           {}});
        sources.push_back({"fast speech",
                           {QStringLiteral("espeak-ng"), QStringLiteral("-s"), QStringLiteral("260"),
                            QStringLiteral("-p"), QStringLiteral("90"), QStringLiteral("-w"), QStringLiteral("TUNE"),
                            QStringLiteral("Hello, this is an answering machine. Please leave a message after "
                                           "the tone, or press two to send a fax. Goodbye.")},
                           {}});
    } else {
        std::printf("espeak-ng is not installed: speech is left out\n");
    }
    for (Source &s : sources) {
        SCOPED_TRACE(s.name);
        if (!s.command.isEmpty()) {
            s.file = dir.filePath(QString::fromLatin1(s.name).replace(QLatin1Char(' '), QLatin1Char('_')) +
                                  QStringLiteral(".wav"));
            QStringList args = s.command.mid(1);
            args.replaceInStrings(QStringLiteral("TUNE"), s.file);
            ASSERT_EQ(QProcess::execute(s.command.first(), args), 0);
        }
        const Samples audio = lineAudio(s.file);
        ASSERT_GT(audio.size(), 8000u);
        // Twice over, as a greeting or a song would be heard on the line.
        Samples twice = audio;
        twice.insert(twice.end(), audio.begin(), audio.end());
        EXPECT_FALSE(hearsFax(twice));
    }
}

} // namespace
} // namespace tollvane::line
