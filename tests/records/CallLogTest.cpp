#include "records/CallLog.h"

#include "platform/DateTimeFormat.h"
#include "platform/Gbk.h"
#include "records/ContactFixture.h"
#include "records/WorkFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tollvane;
using namespace tollvane::records;
using tollvane::testing::WorkFolder;

namespace {

struct LineCase {
    const char *timestamp;
    const char *name;
    const char *number;
    QByteArray expected;
};

TEST(CallLogLine, IsBracketedGbkWithCrLf)
{
    const LineCase cases[] = {
        {"2005-6-1 14:03:07", "张三", "12345",
         gbk::encode(QStringLiteral("[2005-6-1 14:03:07]-[张三]-[12345]\r\n"))},
        // The name of a number missing from the contact file.
        {"2005-6-1 14:03:07", "新号码", "8888",
         gbk::encode(QStringLiteral("[2005-6-1 14:03:07]-[新号码]-[8888]\r\n"))},
        // No contact file: nothing between the middle brackets.
        {"2005-6-1 9:00:00", "", "99", QByteArray("[2005-6-1 9:00:00]-[]-[99]\r\n")},
        // Brackets and line breaks are written as they are.
        {"t", "a]-[b", "1\r\n2", QByteArray("[t]-[a]-[b]-[1\r\n2]\r\n")},
    };
    for (const LineCase &c : cases)
        EXPECT_EQ(formatLogLine(QString::fromUtf8(c.timestamp), QString::fromUtf8(c.name),
                                QString::fromUtf8(c.number)),
                  c.expected)
            << c.name;
    // A Chinese character is two GBK bytes, not three UTF-8 ones.
    EXPECT_EQ(formatLogLine(QStringLiteral("t"), QStringLiteral("张"), QString()).size(), 13);
}

TEST(CallLogLine, TimestampIsShortDateBlankLongTime)
{
    // The PRC defaults: no leading zeros in the date and the hour.
    datetime::setFormatsForTesting(QStringLiteral("yyyy-M-d"), QStringLiteral("H:mm:ss"));
    EXPECT_EQ(logTimestamp(QDateTime(QDate(2005, 6, 1), QTime(14, 3, 7))),
              QStringLiteral("2005-6-1 14:03:07"));
    EXPECT_EQ(logTimestamp(QDateTime(QDate(2005, 10, 12), QTime(9, 0, 0))),
              QStringLiteral("2005-10-12 9:00:00"));
    datetime::setFormatsForTesting(QString(), QString());
}

class CallLogFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        setLogClockForTesting([this] { return m_now; });
    }
    void TearDown() override { setLogClockForTesting({}); }

    QByteArray lineAt(const QDateTime &when, const QString &name, const QString &number)
    {
        return formatLogLine(logTimestamp(when), name, number);
    }

    WorkFolder m_folder;
    QDateTime m_now{QDate(2006, 11, 5), QTime(9, 5, 3)};
};

TEST_F(CallLogFiles, FirstCallCreatesTheFileWithOneLineThenAppends)
{
    ASSERT_FALSE(QFile::exists(kIncomingLogFile));
    WriteIncomingLog(QStringLiteral("李四"), QStringLiteral("12345"));
    const QByteArray first = lineAt(m_now, QStringLiteral("李四"), QStringLiteral("12345"));
    EXPECT_EQ(WorkFolder::read(kIncomingLogFile), first);

    const QDateTime earlier = m_now;
    m_now = m_now.addSecs(70);
    WriteIncomingLog(QString(), QStringLiteral("67890"));
    EXPECT_EQ(WorkFolder::read(kIncomingLogFile), first + lineAt(m_now, QString(), QStringLiteral("67890")));
    EXPECT_NE(earlier, m_now);
    EXPECT_FALSE(QFile::exists(kOutgoingLogFile));
}

TEST_F(CallLogFiles, OutgoingLogLooksTheNameUp)
{
    struct Case {
        const char *what;
        bool contactFile;
        QString number;
        QString name;
    };
    const Case cases[] = {
        {"no contact file: empty name", false, QStringLiteral("12345"), QString()},
        {"known number", true, QStringLiteral("12345"), QStringLiteral("张三")},
        {"second number field", true, QStringLiteral("13900000000"), QStringLiteral("张三")},
        {"unknown number", true, QStringLiteral("555"), QStringLiteral("新号码")},
        {"instant recording", true, QStringLiteral("99"), QStringLiteral("新号码")},
    };
    for (const Case &c : cases) {
        QFile::remove(QStringLiteral("kqd2005.txl"));
        QFile::remove(kOutgoingLogFile);
        if (c.contactFile)
            WorkFolder::write(
                QStringLiteral("kqd2005.txl"),
                tollvane::testing::contactBytes(QStringLiteral("张三"), QStringLiteral("我的朋友"),
                                                QStringLiteral("12345"), QStringLiteral("13900000000")));
        WriteOutgoingLog(c.number);
        EXPECT_EQ(WorkFolder::read(kOutgoingLogFile), lineAt(m_now, c.name, c.number)) << c.what;
        EXPECT_FALSE(QFile::exists(kIncomingLogFile)) << c.what;
    }
}

TEST_F(CallLogFiles, AppendStartsItsOwnLineAfterAnUnterminatedOneAndKeepsItsBytes)
{
    // A crash or a full disk can leave the last line without its end, even in the
    // middle of a character.
    struct Case {
        const char *what;
        QByteArray before;
        QByteArray between;
    };
    const Case cases[] = {
        {"empty file", "", ""},
        {"ended by CR LF", "[old]-[x]-[1]\r\n", ""},
        {"no line end", "[old]-[x]-[1]", "\r\n"},
        {"half a GBK character", "[old]-[\xd5", "\r\n"},
        {"only the CR", "[old]-[x]-[1]\r", "\n"},
        {"a lone LF", "[old]-[x]-[1]\n", ""},
    };
    const QByteArray entry = lineAt(m_now, QStringLiteral("张三"), QStringLiteral("2"));
    for (const Case &c : cases) {
        WorkFolder::write(kIncomingLogFile, c.before);
        appendLogLine(kIncomingLogFile, QStringLiteral("张三"), QStringLiteral("2"));
        EXPECT_EQ(WorkFolder::read(kIncomingLogFile), c.before + c.between + entry) << c.what;
        const QStringList lines = readLogLines(kIncomingLogFile);
        ASSERT_FALSE(lines.isEmpty()) << c.what;
        EXPECT_EQ(lines.last(), gbk::decode(entry.chopped(2)))
            << c.what;
        EXPECT_EQ(lines.size(), c.before.isEmpty() ? 1 : 2) << c.what;
    }
}

TEST_F(CallLogFiles, UnwritableLogRaisesFileError)
{
    // A folder in the log's place cannot be opened as a file (tests may run as root,
    // so permissions alone would not stop the write).
    ASSERT_TRUE(QDir().mkdir(kIncomingLogFile));
    EXPECT_THROW(WriteIncomingLog(QStringLiteral("a"), QStringLiteral("1")), LogFileError);
    EXPECT_THROW(readLogLines(kIncomingLogFile), LogFileError);
    EXPECT_THROW(saveLogLines(kIncomingLogFile, {QStringLiteral("x")}), LogFileError);
}

struct ReadCase {
    const char *what;
    QByteArray bytes;
    QStringList lines;
};

TEST_F(CallLogFiles, ReadSplitsLinesLikeATextFile)
{
    const ReadCase cases[] = {
        {"empty", QByteArray(), {}},
        {"crlf", "a\r\nb\r\n", {"a", "b"}},
        {"no final end", "a\r\nb", {"a", "b"}},
        {"lone lf and cr", "a\nb\rc", {"a", "b", "c"}},
        {"empty line kept", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"gbk", gbk::encode(QStringLiteral("[1]-[王五]-[2]\r\n")), {QStringLiteral("[1]-[王五]-[2]")}},
    };
    for (const ReadCase &c : cases) {
        WorkFolder::write(kOutgoingLogFile, c.bytes);
        EXPECT_EQ(readLogLines(kOutgoingLogFile), c.lines) << c.what;
    }
    QFile::remove(kOutgoingLogFile);
    EXPECT_TRUE(readLogLines(kOutgoingLogFile).isEmpty());
}

TEST_F(CallLogFiles, SaveReplacesTheWholeFile)
{
    WorkFolder::write(kOutgoingLogFile, "old1\r\nold2\r\nold3\r\n");
    saveLogLines(kOutgoingLogFile, {QStringLiteral("[a]-[张]-[1]"), QStringLiteral("b")});
    EXPECT_EQ(WorkFolder::read(kOutgoingLogFile), gbk::encode(QStringLiteral("[a]-[张]-[1]\r\nb\r\n")));
    saveLogLines(kOutgoingLogFile, {});
    EXPECT_TRUE(QFile::exists(kOutgoingLogFile));
    EXPECT_EQ(QFileInfo(kOutgoingLogFile).size(), 0);
}

} // namespace
