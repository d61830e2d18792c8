#include "line/analysis/Signals.h"
#include "platform/Riff.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

// The command-line analyser, run as the user runs it, on wave files made here.
namespace tollvane::line {
namespace {

struct Format {
    quint16 tag = 1;
    quint16 channels = 1;
    quint32 rate = 8000;
    quint16 bits = 16;
};

void writeWave(const QString &path, const std::vector<std::int16_t> &samples, Format f = {})
{
    RiffFile file(path, RiffFile::Mode::Write);
    file.createForm(riff::kRiff, FourCC("WAVE"));
    file.createChunk(FourCC("fmt "));
    QByteArray fmt(18, '\0');
    auto *b = reinterpret_cast<uchar *>(fmt.data());
    const quint16 align = f.channels * f.bits / 8;
    qToLittleEndian<quint16>(f.tag, b);
    qToLittleEndian<quint16>(f.channels, b + 2);
    qToLittleEndian<quint32>(f.rate, b + 4);
    qToLittleEndian<quint32>(f.rate * align, b + 8);
    qToLittleEndian<quint16>(align, b + 12);
    qToLittleEndian<quint16>(f.bits, b + 14);
    file.write(fmt);
    file.ascend();
    file.createChunk(FourCC("data"));
    QByteArray data(static_cast<qsizetype>(samples.size() * 2), '\0');
    for (std::size_t i = 0; i < samples.size(); ++i)
        qToLittleEndian<qint16>(samples[i], reinterpret_cast<uchar *>(data.data()) + 2 * i);
    file.write(data);
    file.close();
}

struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

Result runAnalyze(const QStringList &args)
{
    QProcess p;
    p.start(QStringLiteral(TOLLVANE_TOOL), QStringList{QStringLiteral("analyze")} + args);
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

class AnalyzeCommand : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
};

TEST_F(AnalyzeCommand, RingbackThenSilenceToTheEndOfTheFile)
{
    // Two ringback bursts, the far end picks up and says nothing, then half a second
    // that is not a full block and is not judged.
    auto audio =
        test::render(23, test::then(test::cadence(450, 16384, 1, 4, 0), 11.5, test::digitalSilence()));
    audio.resize(audio.size() + 4000, 0);
    writeWave(path("call.wav"), audio);

    const Result r = runAnalyze({path("call.wav")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Blocks 12 to 16 are the first five silent seconds in a row.
    EXPECT_EQ(r.out.toStdString(),
              "6 ringback 1\n11 ringback 2\n16 silence\n16 answer\n17 silence\n18 silence\n"
              "19 silence\n20 silence\n21 silence\n22 silence\n23 silence\n");
}

TEST_F(AnalyzeCommand, IncomingStartsAnswered)
{
    writeWave(path("in.wav"), test::render(13, test::cadence(450, 16384, 1, 4, 0)));
    const Result r = runAnalyze({QStringLiteral("--incoming"), path("in.wav")});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.toStdString(), "");
    const Result outgoing = runAnalyze({path("in.wav")});
    EXPECT_EQ(outgoing.out.toStdString(), "6 ringback 1\n11 ringback 2\n");
}

TEST_F(AnalyzeCommand, RefusesOtherFormatsWithStatusTwo)
{
    const std::vector<std::int16_t> second(8000, 0);
    writeWave(path("stereo.wav"), second, {1, 2, 8000, 16});
    writeWave(path("fast.wav"), second, {1, 1, 11025, 16});
    writeWave(path("eight.wav"), second, {1, 1, 8000, 8});
    writeWave(path("alaw.wav"), second, {6, 1, 8000, 16});
    QFile text(path("notes.wav"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("this is not a RIFF file at all\n");
    text.close();
    for (const char *name : {"stereo.wav", "fast.wav", "eight.wav", "alaw.wav", "notes.wav"}) {
        SCOPED_TRACE(name);
        const Result r = runAnalyze({path(name)});
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_TRUE(r.err.contains(QStringLiteral("not"))) << r.err.toStdString();
    }
}

TEST_F(AnalyzeCommand, UsageAndMissingFile)
{
    EXPECT_EQ(runAnalyze({}).exitCode, 2);
    EXPECT_EQ(runAnalyze({QStringLiteral("--loud"), path("x.wav")}).exitCode, 2);
    EXPECT_EQ(runAnalyze({path("missing.wav")}).exitCode, 1);
}

} // namespace
} // namespace tollvane::line
