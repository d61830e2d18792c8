#include "records/LogSnapshot.h"

#include "platform/Gbk.h"
#include "records/CallLog.h"
#include "records/WorkFolder.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tollvane;
using namespace tollvane::records;
using tollvane::testing::WorkFolder;

namespace {

// The window's order: the file's lines as a text file splits them, sorted as QString
// compares them.
QStringList sortedLinesOf(const QString &fileName)
{
    QStringList lines = readLogLines(fileName);
    std::sort(lines.begin(), lines.end());
    return lines;
}

class LogSnapshotTest : public ::testing::Test {
protected:
    WorkFolder m_folder;
};

TEST_F(LogSnapshotTest, SmallFilesSplitAndSortLikeTheLineReader)
{
    const QByteArray cases[] = {
        QByteArray(),
        "b\r\na\r\n",
        "b\r\na",
        "c\nb\ra\r\n\r\n\n\r",
        gbk::encode(QStringLiteral("[2005-9-30 8:00:00]-[张三]-[1]\r\n[2005-10-1 8:00:00]-[]-[2]\r\n")),
        // Beyond U+FFFF (four GB18030 bytes, surrogate pairs in UTF-16) against the
        // private-use area just below, which UTF-8 order would put first.
        gbk::encode(QStringLiteral("\U00020000a\r\n\uE000b\r\n\uFFFDc\r\n\U0001F600d\r\n")),
    };
    for (const QByteArray &bytes : cases) {
        WorkFolder::write(kIncomingLogFile, bytes);
        EXPECT_EQ(LogSnapshot::load(kIncomingLogFile).texts(), sortedLinesOf(kIncomingLogFile))
            << bytes.toHex().constData();
    }
}

TEST_F(LogSnapshotTest, BytesThatAreNoGbkShowAsReplacementCharacters)
{
    // A character cut short by a line end or by the end of the file is shown, not
    // dropped, so a save keeps a mark where it was.
    const QString bad = QString(QChar::ReplacementCharacter);
    WorkFolder::write(kIncomingLogFile, "x\x81\r\n\xff\xfe\r\n\x81\x30\r\nA\r\nz\x81");
    EXPECT_EQ(LogSnapshot::load(kIncomingLogFile).texts(),
              (QStringList{"A", "x" + bad, "z" + bad, bad + "0", bad + bad}));
}

TEST_F(LogSnapshotTest, LargeFilesReadInStretchesGiveTheSameLines)
{
    // Several megabytes, so the file is cut into stretches and read in pieces; line
    // ends of every kind fall on the cuts somewhere.
    const QString names[] = {QStringLiteral("张三"), QString(), QStringLiteral("新号码"),
                             QStringLiteral("\U00020001")};
    const char *const ends[] = {"\r\n", "\n", "\r", "\r\n\r\n"};
    QRandomGenerator random(7);
    QByteArray bytes;
    while (bytes.size() < 5 * 1024 * 1024) {
        const QString line = QStringLiteral("[2026-%1-%2 %3:00:00]-[%4]-[%5]")
                                 .arg(random.bounded(1, 13))
                                 .arg(random.bounded(1, 29))
                                 .arg(random.bounded(24))
                                 .arg(names[random.bounded(4)])
                                 .arg(random.bounded(100000));
        bytes += gbk::encode(line) + ends[random.bounded(4)];
    }
    bytes += "last without end";
    WorkFolder::write(kOutgoingLogFile, bytes);
    const LogSnapshot snapshot = LogSnapshot::load(kOutgoingLogFile);
    EXPECT_EQ(snapshot.texts(), sortedLinesOf(kOutgoingLogFile));
}

TEST_F(LogSnapshotTest, RemovalAndSave)
{
    WorkFolder::write(kIncomingLogFile, gbk::encode(QStringLiteral("d\r\nc\r\n王\r\nb\r\na\r\n")));
    LogSnapshot snapshot = LogSnapshot::load(kIncomingLogFile);
    snapshot.remove(1, 2); // b, c
    EXPECT_EQ(snapshot.texts(), (QStringList{"a", "d", QStringLiteral("王")}));
    snapshot.removeMarked({true, false, false});
    snapshot.save(kIncomingLogFile);
    EXPECT_EQ(WorkFolder::read(kIncomingLogFile), gbk::encode(QStringLiteral("d\r\n王\r\n")));
    snapshot.removeMarked({true, true});
    snapshot.save(kIncomingLogFile);
    EXPECT_TRUE(QFile::exists(kIncomingLogFile));
    EXPECT_TRUE(WorkFolder::read(kIncomingLogFile).isEmpty());
}

TEST_F(LogSnapshotTest, MissingFileIsEmptyAndUnreadableOneRaises)
{
    EXPECT_TRUE(LogSnapshot::load(kIncomingLogFile).empty());
    ASSERT_TRUE(QDir().mkdir(kIncomingLogFile));
    EXPECT_THROW(LogSnapshot::load(kIncomingLogFile), LogFileError);
}

} // namespace
