#include "WaveBuilder.h"

#include "voiceconv/MMWave.h"
#include "voiceconv/PcmBlockConverter.h"

#include "platform/Riff.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tollvane;
using namespace tollvane::voiceconv;

namespace {

std::vector<std::int16_t> convert(const QByteArray &data, const WaveFormatRecord &f)
{
    std::vector<std::int16_t> out(maxConvertedSamples(data.size() / f.frameSize(), f.samplesPerSec, 8000));
    out.resize(ConvertPcmBlock(reinterpret_cast<const std::uint8_t *>(data.constData()), data.size(), f, 8000,
                               out.data()));
    return out;
}

struct Parsed {
    QList<QByteArray> order;
    QByteArray fmt, data, fact;
    QList<QByteArray> disp;
    QList<QPair<QByteArray, QByteArray>> info;
};

Parsed parse(const QString &path)
{
    Parsed p;
    RiffFile f(path, RiffFile::Mode::Read);
    f.descendForm(riff::kRiff, FourCC("WAVE"));
    while (!f.atEnd()) {
        const Chunk c = f.descend();
        const QByteArray id(c.id.c.data(), 4);
        p.order << id;
        if (c.id == riff::kList) {
            while (!f.atEnd()) {
                const Chunk e = f.descend();
                p.info << qMakePair(QByteArray(e.id.c.data(), 4), f.readAll());
                f.ascend();
            }
        } else {
            const QByteArray content = f.readAll();
            if (id == "fmt ")
                p.fmt = content;
            else if (id == "data")
                p.data = content;
            else if (id == "fact")
                p.fact = content;
            else if (id == "DISP")
                p.disp << content;
        }
        f.ascend();
    }
    return p;
}

class ConvertFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }

    // Converts src to dst; returns the error text, empty on success.
    QString run(const QString &src, const QString &dst, ConversionHooks hooks = {})
    {
        const WaveFormatRecord target = LineVoiceFormat();
        TMMWaveFile file;
        try {
            file.Wave().open(src);
            file.Wave().ConvertWaveFile(dst, &target, file.InputBufferSize(), hooks);
        } catch (const EMMWaveError &e) {
            return e.text();
        }
        return {};
    }
    QStringList leftovers() const { return QDir(dir.path()).entryList({QStringLiteral("*.TMP")}, QDir::Files); }
};

} // namespace

TEST(ConvertPcmBlock, MixesEachSourceLayoutToSixteenBitMono)
{
    struct Case {
        const char *name;
        int bits, channels;
        QByteArray frame;
        std::int16_t expected;
    } cases[] = {
        {"8-bit mono silence", 8, 1, QByteArray("\x80", 1), 0},
        {"8-bit mono low", 8, 1, QByteArray("\x00", 1), -32768},
        {"8-bit mono high", 8, 1, QByteArray("\xFF", 1), 32512},
        {"8-bit stereo averaged", 8, 2, QByteArray("\x00\xFF", 2), (127 - 128) * 256},
        {"16-bit mono", 16, 1, WaveBuilder::le16(static_cast<std::uint16_t>(-1234)), -1234},
        {"16-bit stereo floor of negative half", 16, 2,
         WaveBuilder::le16(static_cast<std::uint16_t>(-3)) + WaveBuilder::le16(0), -2},
        {"16-bit stereo averaged", 16, 2, WaveBuilder::le16(1000) + WaveBuilder::le16(3000), 2000},
    };
    for (const Case &c : cases) {
        const auto out = convert(c.frame, buildWaveFormat(c.bits, c.channels, 8000));
        ASSERT_EQ(out.size(), 1u) << c.name;
        EXPECT_EQ(out[0], c.expected) << c.name;
    }
}

TEST(ConvertPcmBlock, ChangesRateByDroppingOrRepeatingWholeSamples)
{
    std::vector<std::int16_t> ramp(6000);
    for (std::size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<std::int16_t>(i);
    // 6000/s raised: every three source frames give 1, 2, 1 samples.
    const auto up = convert(WaveBuilder::samples16(ramp), buildWaveFormat(16, 1, 6000));
    ASSERT_EQ(up.size(), 8000u);
    EXPECT_EQ(std::vector<std::int16_t>(up.begin(), up.begin() + 8), (std::vector<std::int16_t>{0, 1, 1, 2, 3, 4, 4, 5}));

    for (std::uint32_t rate : {11025u, 44100u}) {
        // A strictly rising ramp: dropping keeps rising values, any filtering or
        // interpolation would invent values between them.
        std::vector<std::int16_t> src(rate);
        for (std::size_t i = 0; i < src.size(); ++i)
            src[i] = static_cast<std::int16_t>(static_cast<int>(i) - static_cast<int>(rate / 2));
        const auto down = convert(WaveBuilder::samples16(src), buildWaveFormat(16, 1, rate));
        EXPECT_EQ(down.size(), 8000u) << rate;
        for (std::size_t i = 1; i < down.size(); ++i)
            ASSERT_GT(down[i], down[i - 1]) << rate;
    }

    const QByteArray partial = WaveBuilder::le16(7) + QByteArray(1, '\x01');
    EXPECT_EQ(convert(partial, buildWaveFormat(16, 1, 8000)), (std::vector<std::int16_t>{7}));
}

TEST(IsConvertiblePcm, AcceptsOnlyPlainPcmInRange)
{
    EXPECT_TRUE(IsConvertiblePcm(buildWaveFormat(16, 1, 4000)));
    EXPECT_TRUE(IsConvertiblePcm(buildWaveFormat(8, 2, 100000)));
    EXPECT_FALSE(IsConvertiblePcm(buildWaveFormat(16, 1, 3999)));
    EXPECT_FALSE(IsConvertiblePcm(buildWaveFormat(16, 1, 100001)));
    EXPECT_FALSE(IsConvertiblePcm(buildWaveFormat(24, 1, 8000)));
    EXPECT_FALSE(IsConvertiblePcm(buildWaveFormat(16, 3, 8000)));
    WaveFormatRecord adpcm = buildWaveFormat(16, 1, 8000);
    adpcm.formatTag = 2;
    EXPECT_FALSE(IsConvertiblePcm(adpcm));
    WaveFormatRecord zeroAlign = buildWaveFormat(16, 1, 8000);
    zeroAlign.blockAlign = 0;
    EXPECT_FALSE(IsConvertiblePcm(zeroAlign));
}

TEST_F(ConvertFile, LineFormatSourceIsCopiedSampleForSampleWithFactAndExtras)
{
    std::vector<std::int16_t> s(20001);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::int16_t>(i * 7);
    WaveBuilder w;
    w.chunk("fmt ", WaveBuilder::fmt(1, 1, 8000, 16))
        .chunk("LIST", "INFO" + QByteArray("INAM") + WaveBuilder::le32(4) + QByteArray("abc\0", 4) +
                           QByteArray("ICMT") + WaveBuilder::le32(1) + QByteArray("\0\0", 2))
        .chunk("data", WaveBuilder::samples16(s))
        .chunk("DISP", WaveBuilder::le32(1) + QByteArray("hello\0", 6));
    ASSERT_TRUE(w.save(path("src.wav")));

    ASSERT_EQ(run(path("src.wav"), path("dst.wav")), QString());
    const Parsed p = parse(path("dst.wav"));
    EXPECT_EQ(p.order, (QList<QByteArray>{"fmt ", "data", "fact", "DISP", "LIST"}));
    EXPECT_EQ(p.fmt, LineVoiceFormat().toBytes());
    EXPECT_EQ(p.fmt.size(), 18);
    EXPECT_EQ(p.data, WaveBuilder::samples16(s));
    EXPECT_EQ(p.fact, WaveBuilder::le32(20001));
    EXPECT_EQ(p.disp, (QList<QByteArray>{WaveBuilder::le32(1) + QByteArray("hello\0", 6)}));
    // Only non-empty INFO entries, each with its zero byte (odd size padded).
    ASSERT_EQ(p.info.size(), 1);
    EXPECT_EQ(p.info[0].first, QByteArray("INAM"));
    EXPECT_EQ(p.info[0].second, QByteArray("abc\0", 4));
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(ConvertFile, SameFileAsSourceAndTargetIsReplacedByTheConversion)
{
    std::vector<std::int16_t> stereo(2 * 44100, 1000);
    WaveBuilder w;
    w.chunk("fmt ", WaveBuilder::fmt(1, 2, 44100, 16)).chunk("data", WaveBuilder::samples16(stereo));
    ASSERT_TRUE(w.save(path("same.wav")));
    ASSERT_EQ(run(path("same.wav"), path("same.wav")), QString());
    const Parsed p = parse(path("same.wav"));
    EXPECT_EQ(p.data.size(), 16000);
    EXPECT_EQ(p.fact, WaveBuilder::le32(8000));
}

TEST_F(ConvertFile, BytesPerSecondFieldThatLiesDoesNotChangeTheBlocks)
{
    // Two seconds at 44100/s: one-second blocks give 8000 samples each. A header
    // whose bytes-per-second field says 0 or 1 must not shrink the blocks to one
    // frame (each would restart the step counter and drop every sample).
    std::vector<std::int16_t> s(2 * 44100);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::int16_t>(i % 30000);
    WaveBuilder honest;
    honest.chunk("fmt ", WaveBuilder::fmt(1, 1, 44100, 16)).chunk("data", WaveBuilder::samples16(s));
    ASSERT_TRUE(honest.save(path("honest.wav")));
    ASSERT_EQ(run(path("honest.wav"), path("honest-out.wav")), QString());
    const QByteArray expected = parse(path("honest-out.wav")).data;
    ASSERT_EQ(expected.size(), 2 * 16000);

    for (std::uint32_t lie : {0u, 1u}) {
        QByteArray fmt = WaveBuilder::fmt(1, 1, 44100, 16);
        fmt.replace(8, 4, WaveBuilder::le32(lie));
        WaveBuilder w;
        w.chunk("fmt ", fmt).chunk("data", WaveBuilder::samples16(s));
        ASSERT_TRUE(w.save(path("lying.wav")));
        ASSERT_EQ(run(path("lying.wav"), path("lying-out.wav")), QString()) << lie;
        EXPECT_EQ(parse(path("lying-out.wav")).data, expected) << lie;
    }
}

TEST_F(ConvertFile, EmptyDataGivesAValidFileWithZeroFrames)
{
    WaveBuilder w;
    w.chunk("fmt ", WaveBuilder::fmt(1, 1, 22050, 8)).chunk("data", {});
    ASSERT_TRUE(w.save(path("empty.wav")));
    QFile old(path("dst.wav"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("previous target");
    old.close();
    ASSERT_EQ(run(path("empty.wav"), path("dst.wav")), QString());
    const Parsed p = parse(path("dst.wav"));
    EXPECT_TRUE(p.data.isEmpty());
    EXPECT_EQ(p.fact, WaveBuilder::le32(0));
}

TEST_F(ConvertFile, TooLittleFreeSpaceFailsAndKeepsTheOldTarget)
{
    WaveBuilder w;
    w.chunk("fmt ", WaveBuilder::fmt(1, 1, 8000, 16)).chunk("data", QByteArray(16000, '\x01'));
    ASSERT_TRUE(w.save(path("src.wav")));
    QFile old(path("dst.wav"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("keep me");
    old.close();

    ConversionHooks hooks;
    std::int64_t space = 16000 + 100000 + 10240 - 1; // one byte short for the one block
    hooks.freeSpace = [&](const QString &) { return std::optional<std::int64_t>(space); };
    EXPECT_EQ(run(path("src.wav"), path("dst.wav"), hooks), QStringLiteral("Unable to convert wave file"));
    QFile kept(path("dst.wav"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me"));
    EXPECT_TRUE(leftovers().isEmpty());

    space += 1;
    EXPECT_EQ(run(path("src.wav"), path("dst.wav"), hooks), QString());
}

TEST_F(ConvertFile, BadSourcesAreRefusedWithTheirTexts)
{
    const QByteArray fmt16 = WaveBuilder::fmt(1, 1, 8000, 16);
    const QByteArray data = QByteArray(100, '\x02');
    struct Case {
        const char *name;
        QByteArray bytes;
        QString error;
    } cases[] = {
        {"not RIFF", QByteArray("hello world, not a wave file"), QStringLiteral("Invalid wave file...")},
        {"chunk past the end", WaveBuilder().chunk("fmt ", fmt16).chunk("data", data, 5000).bytes(),
         QStringLiteral("Invalid wave file...")},
        {"short fmt", WaveBuilder().chunk("fmt ", fmt16.left(14)).chunk("data", data).bytes(),
         QStringLiteral("Invalid wave file...")},
        {"missing data", WaveBuilder().chunk("fmt ", fmt16).bytes(), QStringLiteral("Invalid wave file...")},
        {"missing fmt", WaveBuilder().chunk("data", data).bytes(), QStringLiteral("Invalid wave file...")},
        {"zero block alignment", WaveBuilder().chunk("fmt ", WaveBuilder::fmt(1, 1, 8000, 16, 16, 0)).chunk("data", data).bytes(),
         QStringLiteral("This wave file is not valid for conversion")},
        {"huge rate", WaveBuilder().chunk("fmt ", WaveBuilder::fmt(1, 1, 0xFFFFFFF0u, 16)).chunk("data", data).bytes(),
         QStringLiteral("This wave file is not valid for conversion")},
        {"compressed", WaveBuilder().chunk("fmt ", WaveBuilder::fmt(2, 1, 8000, 4)).chunk("data", data).bytes(),
         QStringLiteral("This wave file is not valid for conversion")},
        {"data before fmt", WaveBuilder().chunk("data", data).chunk("fmt ", fmt16).bytes(), QString()},
        {"odd chunk before fmt", WaveBuilder().chunk("junk", QByteArray(3, 'x')).chunk("fmt ", fmt16).chunk("data", data).bytes(),
         QString()},
    };
    for (const Case &c : cases) {
        QFile f(path("bad.wav"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        QFile::remove(path("out.wav"));
        EXPECT_EQ(run(path("bad.wav"), path("out.wav")), c.error) << c.name;
        EXPECT_EQ(QFile::exists(path("out.wav")), c.error.isEmpty()) << c.name;
        EXPECT_TRUE(leftovers().isEmpty()) << c.name;
    }
    EXPECT_EQ(run(path("missing.wav"), path("out2.wav")), QStringLiteral("Invalid param passed!"));
}

TEST_F(ConvertFile, CommandLineConverterReportsSuccessAndFailure)
{
    WaveBuilder w;
    w.chunk("fmt ", WaveBuilder::fmt(1, 1, 11025, 8)).chunk("data", QByteArray(11025, '\x80'));
    ASSERT_TRUE(w.save(path("src.wav")));
    auto tool = [](const QStringList &args, QString *err = nullptr) {
        QProcess p;
        p.start(QStringLiteral(TOLLVANE_TOOL), QStringList{QStringLiteral("wav2line")} + args);
        p.waitForFinished(30000);
        if (err)
            *err = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitCode();
    };
    EXPECT_EQ(tool({path("src.wav"), path("line.wav")}), 0);
    EXPECT_EQ(parse(path("line.wav")).data, QByteArray(16000, '\0'));
    QString err;
    EXPECT_EQ(tool({path("nothing.wav"), path("x.wav")}, &err), 1);
    EXPECT_FALSE(err.isEmpty());
    EXPECT_EQ(tool({path("src.wav")}), 2);
}
