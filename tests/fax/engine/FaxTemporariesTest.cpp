#include "fax/engine/FaxEndpoint.h"
#include "fax/engine/FaxLog.h"

#include "platform/Gbk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tollvane::fax {
namespace {

void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(FaxTemporaries, LeftoversOfAKilledCallAreRemovedAndNothingElse)
{
    QTemporaryDir home;
    const QString folder = faxTemporaryFolder(home.path());
    EXPECT_EQ(folder, QDir(home.path()).filePath(QStringLiteral("tmp")));
    EXPECT_EQ(removeLeftoverFaxTemporaries(folder), 0); // no folder yet: nothing to do
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const char *name :
         {"tollvane-fax-a1B2c3.tif", "tollvane-fax-zzzzzz.tif", "keep.tif", "tollvane-fax.txt", "notes.fax"})
        touch(QDir(folder).filePath(QLatin1String(name)));
    EXPECT_EQ(removeLeftoverFaxTemporaries(folder), 2);
    QStringList left = QDir(folder).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(left, (QStringList{QStringLiteral("keep.tif"), QStringLiteral("notes.fax"),
                                 QStringLiteral("tollvane-fax.txt")}));
}

TEST(FaxLog, OneLinePerCallInGbkWithEveryFieldAndARemoteIdThatCannotBreakTheLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("faxlog.txt"));
    FaxLogRecord r;
    r.started = QDateTime(QDate(2026, 6, 19), QTime(8, 5, 9));
    r.direction = FaxDirection::Send;
    r.remoteId = QStringLiteral("传真 1|2\n3");
    r.pages = 3;
    r.bitRate = 9600;
    r.ecm = true;
    r.standardPages = 2;
    r.finePages = 1;
    r.badRows = 4;
    r.seconds = 61.25;
    r.endReason = QStringLiteral("OK");
    ASSERT_TRUE(appendFaxLog(path, r));
    r.direction = FaxDirection::Receive;
    r.remoteId.clear();
    r.finePages = 0;
    r.ecm = false;
    r.endReason = QStringLiteral("Timed out waiting for the first message");
    ASSERT_TRUE(appendFaxLog(path, r));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains(gbk::encode(QStringLiteral("传真"))));
    const QStringList lines = gbk::decode(bytes).split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[2], QString());
    EXPECT_EQ(lines[0],
              QStringLiteral("2026-06-19 08:05:09 | send | remote 传真 1 2 3 | pages 3 | 9600 bit/s | "
                             "ECM on | mixed | bad rows 4 | 61.3 s | OK"));
    EXPECT_EQ(lines[1],
              QStringLiteral("2026-06-19 08:05:09 | receive | remote - | pages 3 | 9600 bit/s | ECM off | "
                             "standard | bad rows 4 | 61.3 s | Timed out waiting for the first message"));
    EXPECT_FALSE(appendFaxLog(dir.filePath(QStringLiteral("no/such/folder/log.txt")), r));
}

} // namespace
} // namespace tollvane::fax
