#include "platform/Riff.h"
#include "support/FileSizeLimit.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>

namespace tollvane {
namespace {

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

QByteArray chunk(const char *id, const QByteArray &content, bool pad = true)
{
    QByteArray b = QByteArray(id, 4) + le32(static_cast<quint32>(content.size())) + content;
    if (pad && (content.size() & 1))
        b += '\0';
    return b;
}

QByteArray form(const char *listId, const char *type, const QByteArray &body)
{
    return chunk(listId, QByteArray(type, 4) + body);
}

class RiffTest : public ::testing::Test {
protected:
    QString path(const QString &name = QStringLiteral("t.wav")) const { return m_dir.filePath(name); }
    QString put(const QByteArray &bytes, const QString &name = QStringLiteral("t.wav")) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path(name);
    }
    QByteArray contents(const QString &p) const
    {
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    QTemporaryDir m_dir;
};

RiffError::Kind kindOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const RiffError &e) {
        EXPECT_FALSE(e.message().isEmpty());
        return e.kind();
    }
    ADD_FAILURE() << "no RiffError raised";
    return RiffError::Kind::Usage;
}

TEST_F(RiffTest, WritesWaveWithSizesFixedOnClose)
{
    const QByteArray fmt = QByteArray::fromHex("01000100401f0000803e000002001000"
                                               "0000");
    {
        RiffFile f(path(), RiffFile::Mode::Write);
        f.createForm(riff::kRiff, FourCC("WAVE"));
        f.createChunk(FourCC("fmt "));
        f.write(fmt);
        f.ascend();
        f.createChunk(FourCC("data"));
        f.write(QByteArray("\x01\x02\x03\x04\x05\x06", 6));
        f.close(); // leaves "data" and "RIFF" open: close fixes both
    }
    const QByteArray expected =
        form("RIFF", "WAVE", chunk("fmt ", fmt) + chunk("data", QByteArray("\x01\x02\x03\x04\x05\x06", 6)));
    EXPECT_EQ(contents(path()).toHex(), expected.toHex());
}

TEST_F(RiffTest, OddChunksArePaddedAndCountedInTheParent)
{
    {
        RiffFile f(path(), RiffFile::Mode::Write);
        f.createForm(riff::kRiff, FourCC("WAVE"));
        f.createForm(riff::kList, FourCC("INFO"));
        f.createChunk(FourCC("INAM"));
        f.write(QByteArray("abc", 3)); // odd: one pad byte
        f.ascend();
        f.ascend();
        f.createChunk(FourCC("data"));
        f.write(QByteArray("x", 1)); // odd at the very end
        f.ascend();
        f.ascend();
    }
    const QByteArray expected =
        form("RIFF", "WAVE", form("LIST", "INFO", chunk("INAM", "abc")) + chunk("data", "x"));
    const QByteArray got = contents(path());
    EXPECT_EQ(got.toHex(), expected.toHex());
    EXPECT_EQ(got.size() % 2, 0);
}

TEST_F(RiffTest, SeekBackAndOverwriteKeepsTheLongestExtent)
{
    {
        RiffFile f(path(), RiffFile::Mode::Write);
        f.createChunk(FourCC("data"));
        f.write(QByteArray("hello!", 6));
        f.seek(1);
        f.write(QByteArray("E", 1));
        EXPECT_EQ(f.pos(), 2);
        EXPECT_EQ(kindOf([&] { f.seek(7); }), RiffError::Kind::Usage);
        f.close();
    }
    EXPECT_EQ(contents(path()), chunk("data", "hEllo!"));
}

TEST_F(RiffTest, ReadsWhatItWrote)
{
    QByteArray samples;
    for (int i = 0; i < 1001; ++i)
        samples += static_cast<char>(i * 7);
    {
        RiffFile f(path(), RiffFile::Mode::Write);
        f.createForm(riff::kRiff, FourCC("WAVE"));
        f.createChunk(FourCC("fmt "));
        f.write(QByteArray(18, 'f'));
        f.ascend();
        f.createChunk(FourCC("junk"));
        f.write(QByteArray(3, 'j'));
        f.ascend();
        f.createChunk(FourCC("data"));
        f.write(samples);
    }
    RiffFile f(path(), RiffFile::Mode::Read);
    const Chunk wave = f.descendForm(riff::kRiff, FourCC("WAVE"));
    EXPECT_EQ(wave.formType, FourCC("WAVE"));
    EXPECT_EQ(f.pos(), 4);
    const Chunk fmt = f.descend(FourCC("fmt "));
    EXPECT_EQ(fmt.size, 18u);
    EXPECT_EQ(f.readAll(), QByteArray(18, 'f'));
    f.ascend();
    const Chunk data = f.descend(FourCC("data")); // skips the odd "junk" and its pad
    EXPECT_EQ(data.size, 1001u);
    char part[100];
    EXPECT_EQ(f.read(part, sizeof part), 100);
    EXPECT_EQ(QByteArray(part, 100), samples.left(100));
    f.seek(1000);
    EXPECT_EQ(f.read(part, sizeof part), 1); // capped at the chunk's end
    EXPECT_EQ(f.read(part, sizeof part), 0);
    f.seek(0);
    EXPECT_EQ(f.readAll(), samples);
    f.ascend();
    EXPECT_TRUE(f.atEnd());
}

TEST_F(RiffTest, IteratesChunksInOrder)
{
    const QString p = put(form("RIFF", "WAVE",
                               chunk("fmt ", QByteArray(16, 0)) + chunk("DISP", "abcde") +
                                   form("LIST", "INFO", chunk("ICMT", "hi")) + chunk("data", "")));
    RiffFile f(p, RiffFile::Mode::Read);
    f.descend();
    QStringList ids;
    while (!f.atEnd()) {
        const Chunk c = f.descend();
        ids << c.id.toString() + (c.isForm() ? QLatin1Char('/') + c.formType.toString() : QString());
        f.ascend();
    }
    EXPECT_EQ(ids, (QStringList{"fmt ", "DISP", "LIST/INFO", "data"}));
}

TEST_F(RiffTest, FindsAFormInsideItsParent)
{
    const QString p =
        put(form("RIFF", "WAVE",
                 form("LIST", "adtl", chunk("labl", "1234")) + form("LIST", "INFO", chunk("INAM", "n"))));
    RiffFile f(p, RiffFile::Mode::Read);
    f.descendForm(riff::kRiff, FourCC("WAVE"));
    f.descendForm(riff::kList, FourCC("INFO"));
    const Chunk nam = f.descend(FourCC("INAM"));
    EXPECT_EQ(f.readAll(), QByteArray("n"));
    EXPECT_EQ(nam.size, 1u);
}

TEST_F(RiffTest, MissingChunksAreNotFound)
{
    const QString p = put(form("RIFF", "WAVE", chunk("fmt ", QByteArray(16, 0))));
    RiffFile f(p, RiffFile::Mode::Read);
    EXPECT_EQ(kindOf([&] { f.descendForm(riff::kRiff, FourCC("AVI ")); }), RiffError::Kind::NotFound);
    RiffFile g(p, RiffFile::Mode::Read);
    g.descendForm(riff::kRiff, FourCC("WAVE"));
    EXPECT_EQ(kindOf([&] { g.descend(FourCC("data")); }), RiffError::Kind::NotFound);
    EXPECT_TRUE(g.atEnd());
}

// Files that lie about their sizes or end early: each must raise, never read past the data.
struct BadCase {
    const char *name;
    QByteArray bytes;
    RiffError::Kind kind;
};

class RiffBadInput : public RiffTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(RiffBadInput, RaisesInsteadOfReadingPastTheEnd)
{
    const QString p = put(GetParam().bytes);
    const auto readWave = [](RiffFile &f) {
        f.descendForm(riff::kRiff, FourCC("WAVE"));
        f.descend(FourCC("fmt "));
        f.readAll();
        f.ascend();
        f.descend(FourCC("data"));
        f.readAll();
    };
    EXPECT_EQ(kindOf([&] {
                  RiffFile f(p, RiffFile::Mode::Read);
                  readWave(f);
              }),
              GetParam().kind);
    // The same bytes in memory read the same way, and the device stays its owner's.
    QByteArray bytes = GetParam().bytes;
    QBuffer buffer(&bytes);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    EXPECT_EQ(kindOf([&] {
                  RiffFile f(buffer);
                  readWave(f);
              }),
              GetParam().kind);
    EXPECT_TRUE(buffer.isOpen());
}

const QByteArray kGood =
    form("RIFF", "WAVE", chunk("fmt ", QByteArray(18, 1)) + chunk("data", QByteArray(10, 2)));

QByteArray withRiffSize(quint32 size)
{
    QByteArray b = kGood;
    qToLittleEndian<quint32>(size, b.data() + 4);
    return b;
}

QByteArray dataChunkSaying(quint32 size)
{
    return "RIFF" + le32(4 + 26 + 8 + 10) + "WAVE" + chunk("fmt ", QByteArray(18, 1)) + "data" + le32(size) +
           QByteArray(10, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RiffBadInput,
    ::testing::Values(BadCase{"empty", QByteArray(), RiffError::Kind::NotFound},
                      BadCase{"only_id", QByteArray("RIFF"), RiffError::Kind::NotFound},
                      BadCase{"header_no_type", QByteArray("RIFF") + le32(0), RiffError::Kind::Corrupt},
                      BadCase{"cut_in_fmt", kGood.left(20), RiffError::Kind::Corrupt},
                      BadCase{"cut_in_data", kGood.left(kGood.size() - 3), RiffError::Kind::Corrupt},
                      BadCase{"riff_size_past_end", withRiffSize(1000), RiffError::Kind::Corrupt},
                      BadCase{"riff_size_huge", withRiffSize(0xFFFFFFFFu), RiffError::Kind::Corrupt},
                      BadCase{"data_past_parent", dataChunkSaying(11), RiffError::Kind::Corrupt},
                      BadCase{"data_size_huge", dataChunkSaying(0xFFFFFFF0u), RiffError::Kind::Corrupt},
                      BadCase{"not_riff", chunk("JUNK", "WAVE"), RiffError::Kind::NotFound}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(RiffTest, MissingPadAtTheEndIsTolerated)
{
    // Some writers leave out the pad byte of an odd last chunk.
    const QByteArray bytes = "RIFF" + le32(4 + 8 + 3) + "WAVE" + chunk("data", "abc", false);
    RiffFile f(put(bytes), RiffFile::Mode::Read);
    f.descendForm(riff::kRiff, FourCC("WAVE"));
    f.descend(FourCC("data"));
    EXPECT_EQ(f.readAll(), QByteArray("abc"));
    f.ascend();
    EXPECT_TRUE(f.atEnd());
    f.ascend();
    EXPECT_EQ(f.depth(), 0);
}

TEST_F(RiffTest, ModeAndStateErrorsAreUsageErrors)
{
    RiffFile w(path(), RiffFile::Mode::Write);
    EXPECT_EQ(kindOf([&] { w.write(QByteArray("x")); }), RiffError::Kind::Usage); // no chunk open
    EXPECT_EQ(kindOf([&] { w.descend(); }), RiffError::Kind::Usage);
    EXPECT_EQ(kindOf([&] { w.ascend(); }), RiffError::Kind::Usage);
    w.close();
    RiffFile r(path(), RiffFile::Mode::Read);
    EXPECT_EQ(kindOf([&] { r.createChunk(FourCC("data")); }), RiffError::Kind::Usage);
    char b;
    EXPECT_EQ(kindOf([&] { r.read(&b, 1); }), RiffError::Kind::Usage);
}

TEST_F(RiffTest, OpenFailuresRaise)
{
    EXPECT_EQ(kindOf([&] { RiffFile f(path("missing.wav"), RiffFile::Mode::Read); }), RiffError::Kind::Open);
    // A parent that is a file stops creation even for root.
    put("x", QStringLiteral("plain"));
    EXPECT_EQ(kindOf([&] { RiffFile f(path("plain/t.wav"), RiffFile::Mode::Write); }), RiffError::Kind::Open);
}

} // namespace
} // namespace tollvane

namespace tollvane {
namespace {

// A full disk or a file-size limit must raise, not leave a silently short recording.
TEST_F(RiffTest, ShortWritesRaise)
{
    RiffError::Kind kind = RiffError::Kind::Usage;
    bool raised = false;
    {
        RiffFile f(path(), RiffFile::Mode::Write);
        const testing::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.set());
        try {
            f.createForm(riff::kRiff, FourCC("WAVE"));
            f.createChunk(FourCC("data"));
            for (int i = 0; i < 10; ++i)
                f.write(QByteArray(1000, 'x'));
            f.close();
        } catch (const RiffError &e) {
            raised = true;
            kind = e.kind();
        }
    }
    EXPECT_TRUE(raised);
    EXPECT_EQ(kind, RiffError::Kind::Io);
}

} // namespace
} // namespace tollvane
