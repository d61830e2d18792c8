#include "line/voice/RecordingRecovery.h"
#include "line/voice/WaveRecordingFile.h"
#include "platform/ApdException.h"
#include "platform/MessagePump.h"
#include "support/FileSizeLimit.h"
#include "support/LineWaveFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <unistd.h>

namespace tollvane::line {
namespace {

QByteArray samples(int count, int seed)
{
    QByteArray b(count * 2, '\0');
    for (int i = 0; i < count; ++i)
        qToLittleEndian<qint16>(static_cast<qint16>((i * 37 + seed) % 2000 - 1000),
                                reinterpret_cast<uchar *>(b.data()) + 2 * i);
    return b;
}

class RecordingFiles : public ::testing::Test {
protected:
    QTemporaryDir home;
    QString wavers() const { return home.filePath(QStringLiteral("wavers")); }
    QStringList listing() const { return QDir(wavers()).entryList(QDir::Files, QDir::Name); }
};

TEST_F(RecordingFiles, FinishedRecordingHasTheEighteenByteFormatAndItsSamples)
{
    WaveRecordingFile rec;
    rec.create(wavers(), PcmFormat{}, 16000);
    EXPECT_TRUE(QFileInfo(rec.path()).fileName().startsWith(QStringLiteral("~rec-")));
    EXPECT_TRUE(rec.path().endsWith(QStringLiteral(".part.wav")));
    const QByteArray a = samples(8000, 1), b = samples(4000, 2);
    rec.append(a.constData(), a.size());
    rec.append(b.constData(), b.size());
    rec.close();

    const testing::WaveFile w = testing::readWave(rec.path());
    const QByteArray expectedFmt = QByteArray::fromHex("0100"
                                                       "0100"
                                                       "401f0000"
                                                       "803e0000"
                                                       "0200"
                                                       "1000"
                                                       "0000");
    EXPECT_EQ(w.fmt, expectedFmt);
    EXPECT_EQ(w.data, a + b);
    EXPECT_EQ(QFileInfo(rec.path()).size(), WaveRecordingFile::kHeaderSize + 24000);
}

TEST_F(RecordingFiles, CrashLeftOverBecomesAMessageFile)
{
    QString part;
    const QByteArray a = samples(12000, 3);
    {
        WaveRecordingFile rec;
        rec.create(wavers(), PcmFormat{}, 16000);
        rec.append(a.constData(), a.size());
        rec.append(a.constData(), 1); // half a sample: the crash hit mid-write
        part = rec.path();
        EXPECT_TRUE(RecoverUnfinishedRecordings(wavers()).isEmpty())
            << "a recording in progress is left alone";
    } // never closed: the sizes on disk are the provisional ones
    const QDateTime written = QFileInfo(part).lastModified();

    const QStringList made = RecoverUnfinishedRecordings(wavers());
    ASSERT_EQ(made.size(), 1);
    EXPECT_EQ(made[0], RecordingFileName(wavers(), QLatin1Char('P'), written, QString()));
    EXPECT_FALSE(QFile::exists(part));
    const testing::WaveFile w = testing::readWave(made[0]);
    EXPECT_EQ(w.fmt.size(), 18);
    EXPECT_EQ(w.data, a);
    EXPECT_TRUE(RecoverUnfinishedRecordings(wavers()).isEmpty());
}

TEST_F(RecordingFiles, LeftOverIsFoundAmongTenThousandRecordings)
{
    // Years of recordings, and one left by a crash among them: found at once, and
    // found by the listing beside the start.
    QDir().mkpath(wavers());
    for (int i = 0; i < 10000; ++i) {
        QFile f(QDir(wavers()).filePath(QStringLiteral("H2026-01-02 03：04：05D%1.wav").arg(i)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    for (const bool later : {false, true}) {
        QString part;
        {
            WaveRecordingFile rec;
            rec.create(wavers(), PcmFormat{}, 16000);
            const QByteArray a = samples(800, 5);
            rec.append(a.constData(), a.size());
            part = rec.path();
        }
        if (later) {
            QObject context;
            RecoverUnfinishedRecordingsLater(&context, wavers());
            EXPECT_TRUE(QFile::exists(part)) << "nothing is touched before the event loop runs";
            EXPECT_TRUE(waitUntil([&] { return !QFile::exists(part); }, 5000));
        } else {
            EXPECT_EQ(RecoverUnfinishedRecordings(wavers()).size(), 1);
        }
        EXPECT_FALSE(QFile::exists(part));
        EXPECT_EQ(listing().size(), 10001 + int(later));
    }
}

TEST_F(RecordingFiles, ContextGoingFirstEndsTheListingQuietly)
{
    QString part;
    {
        WaveRecordingFile rec;
        rec.create(wavers(), PcmFormat{}, 16000);
        const QByteArray a = samples(800, 6);
        rec.append(a.constData(), a.size());
        part = rec.path();
    }
    {
        QObject context;
        RecoverUnfinishedRecordingsLater(&context, wavers());
    }
    Delay(50);
    EXPECT_TRUE(QFile::exists(part));
}

TEST_F(RecordingFiles, RecoveryNeverOverwritesAMessage)
{
    QStringList parts;
    for (int i = 0; i < 2; ++i) {
        WaveRecordingFile rec;
        rec.create(wavers(), PcmFormat{}, 16000);
        const QByteArray a = samples(800, i);
        rec.append(a.constData(), a.size());
        parts << rec.path();
    }
    // Both written within the same second, or the second one a second later.
    const QStringList made = RecoverUnfinishedRecordings(wavers());
    ASSERT_EQ(made.size(), 2);
    EXPECT_NE(made[0], made[1]);
    EXPECT_EQ(listing().size(), 2);
}

TEST_F(RecordingFiles, EmptyAndForeignLeftOversAreNotMadeMessages)
{
    QDir().mkpath(wavers());
    {
        WaveRecordingFile rec; // header only: nothing was recorded
        rec.create(wavers(), PcmFormat{}, 16000);
    }
    // Made by processes that are gone (no such pid).
    QFile cut(QDir(wavers()).filePath(QStringLiteral("~rec-2147483646-1.part.wav")));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write("RIFF", 4); // died inside the header
    cut.close();
    QFile foreign(QDir(wavers()).filePath(QStringLiteral("~rec-2147483645-1.part.wav")));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write(QByteArray(200, 'x'));
    foreign.close();

    // Still being written by another running program (our parent stands in for it).
    const QString live = QStringLiteral("~rec-%1-1.part.wav").arg(getppid());
    {
        WaveRecordingFile rec;
        rec.create(QDir::tempPath() + QStringLiteral("/tollvane-live"), PcmFormat{}, 16000);
        const QByteArray a = samples(800, 9);
        rec.append(a.constData(), a.size());
        ASSERT_TRUE(QFile::rename(rec.path(), QDir(wavers()).filePath(live)));
    }

    EXPECT_TRUE(RecoverUnfinishedRecordings(wavers()).isEmpty());
    QStringList expected{QStringLiteral("~rec-2147483645-1.part.wav"), live};
    expected.sort();
    EXPECT_EQ(listing(), expected);
}

TEST(RecordingFileName, FullWidthColonsKindAndNumber)
{
    const QDateTime t(QDate(2006, 11, 5), QTime(9, 5, 3));
    EXPECT_EQ(RecordingFileName(QStringLiteral("wavers"), QLatin1Char('P'), t, QStringLiteral("12345")),
              QString::fromUtf8("wavers/P2006-11-05 09：05：03D12345.wav"));
    EXPECT_EQ(RecordingFileName(QStringLiteral("wavers"), QLatin1Char('H'), t, QString()),
              QString::fromUtf8("wavers/H2006-11-05 09：05：03D.wav"));
}

// A left-over from an earlier day, as a crash leaves it: the provisional sizes, the
// samples, and the time it was last written.
void writeLeftOver(const QString &path, const QByteArray &pcm, const QDateTime &written)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    WaveRecordingFile rec;
    QTemporaryDir scratch;
    rec.create(scratch.path(), PcmFormat{}, 16000);
    rec.append(pcm.constData(), pcm.size());
    QFile made(rec.path());
    ASSERT_TRUE(made.open(QIODevice::ReadOnly));
    f.write(made.readAll());
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(written, QFileDevice::FileModificationTime));
}

TEST_F(RecordingFiles, LeftOversKeepTheirTimeKindAndNumber)
{
    const QDateTime written(QDate(2026, 12, 20), QTime(8, 15, 30));
    const struct {
        const char *name;
        const char *expected;
    } cases[] = {
        // Made before recordings carried a label: a message of unknown number.
        {"~rec-999999-1.part.wav", "P2026-12-20 08：15：30D.wav"},
        {"~rec-999999-2-P13800138000.part.wav", "P2026-12-20 08：15：30D13800138000.wav"},
        {"~rec-999999-3-H0-5551234.part.wav", "H2026-12-20 08：15：30D0-5551234.wav"},
        {"~rec-999999-4-H.part.wav", "H2026-12-20 08：15：30D.wav"},
        {"~rec-999999-5-X99.part.wav", "P2026-12-20 08：15：30D.wav"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString part = QDir(folder.path()).filePath(QString::fromUtf8(c.name));
        const QByteArray pcm = samples(3000, 7);
        writeLeftOver(part, pcm, written);
        const QStringList made = RecoverUnfinishedRecordings(folder.path());
        ASSERT_EQ(made.size(), 1);
        EXPECT_EQ(QFileInfo(made[0]).fileName(), QString::fromUtf8(c.expected));
        EXPECT_EQ(testing::readWave(made[0]).data, pcm);
    }
}

TEST(RecordingLabel, TravelsInTheUnfinishedName)
{
    QTemporaryDir folder;
    const RecordingLabel labels[] = {{QLatin1Char('P'), QString()},
                                     {QLatin1Char('H'), QStringLiteral("0,12345")},
                                     {QLatin1Char('P'), QStringLiteral("a-b")},
                                     {QLatin1Char('H'), QString::fromUtf8("张三")}};
    for (const RecordingLabel &label : labels) {
        WaveRecordingFile rec;
        rec.create(folder.path(), PcmFormat{}, 16000, label);
        EXPECT_EQ(WaveRecordingFile::labelOf(QFileInfo(rec.path()).fileName()), label);
        rec.discard();
    }
    // Outside text stays a plain name inside the folder.
    WaveRecordingFile rec;
    rec.create(folder.path(), PcmFormat{}, 16000, {QLatin1Char('P'), QStringLiteral("../x")});
    EXPECT_EQ(QFileInfo(rec.path()).path(), QFileInfo(folder.path()).absoluteFilePath());
    EXPECT_EQ(WaveRecordingFile::labelOf(QFileInfo(rec.path()).fileName()).number, QStringLiteral(".._x"));
    rec.discard();
}

TEST_F(RecordingFiles, CreateFailsWithWaveFileErrorWhereNoFolderCanBeMade)
{
    QFile blocker(home.filePath(QStringLiteral("wavers")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    WaveRecordingFile rec;
    try {
        rec.create(wavers(), PcmFormat{}, 16000);
        FAIL() << "created";
    } catch (const ETapiWaveFail &e) {
        EXPECT_EQ(e.code(), -13936);
        EXPECT_EQ(e.message(), QStringLiteral("TAPI wave file error"));
    }
}

using tollvane::testing::FileSizeLimit;

TEST_F(RecordingFiles, FullDiskRaisesMmioWriteErrorAndKeepsWhatWasWritten)
{
    WaveRecordingFile rec;
    rec.create(wavers(), PcmFormat{}, 16000);
    const QByteArray block = samples(8000, 5);
    {
        FileSizeLimit limit(WaveRecordingFile::kHeaderSize + 20000);
        rec.append(block.constData(), block.size());
        try {
            rec.append(block.constData(), block.size());
            FAIL() << "the second block fit";
        } catch (const ETapiWaveFail &e) {
            EXPECT_EQ(e.code(), 0);
            EXPECT_EQ(e.message(), QStringLiteral("MMIO Write Error"));
        }
    }
    EXPECT_LE(rec.dataBytes(), 20000);
    EXPECT_GE(rec.dataBytes(), 16000);
}

} // namespace
} // namespace tollvane::line
