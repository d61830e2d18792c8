#include "FaxTestSupport.h"

#include "fax/FaxError.h"
#include "fax/FaxWriter.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace tollvane::fax;
using namespace tollvane::fax::test;

namespace {

struct Record {
    qint64 offset;
    QByteArray body;
};

// Splits one page's data into its line records, checking the length words add up.
std::vector<Record> recordsOf(const QByteArray &file, qint64 pageHeader)
{
    const FaxPageHeader ph = FaxPageHeader::parse(file.constData() + pageHeader);
    std::vector<Record> out;
    qint64 pos = pageHeader + kPageHeaderSize;
    const qint64 end = pos + ph.dataLength;
    while (pos < end) {
        const int n = qFromLittleEndian<std::uint16_t>(file.constData() + pos);
        out.push_back({pos, file.mid(pos + 2, n)});
        pos += 2 + n;
    }
    EXPECT_EQ(pos, end) << "records overrun the page's data length";
    return out;
}

QByteArray writeToBuffer(const std::function<void(FaxWriter &)> &fill)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    FaxWriter w;
    w.create(buffer);
    fill(w);
    return bytes;
}

TEST(FaxWriter, PageEndsWithItsOwnEndOfPageRecordAndLengthCoversAllRecords)
{
    const QByteArray file = writeToBuffer([](FaxWriter &w) {
        w.addWhiteLine();
        w.addLine(lineWith({{10, 300}}), 1728, {50, false});
        w.addLine(lineWith({{0, 1728}}), 1728, {50, false});
        w.endPage();
        w.finish("");
    });
    const auto records = recordsOf(file, kFileHeaderSize);
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records.back().body, endOfPageBytes());
    EXPECT_EQ(records.front().body, QByteArray("\x00\x80\xB2\x59\x01\x00", 6));
    const FaxPageHeader ph = FaxPageHeader::parse(file.constData() + kFileHeaderSize);
    EXPECT_EQ(ph.flags, kPageLineRecords);
    qint64 sum = 0;
    for (const Record &r : records)
        sum += 2 + r.body.size();
    EXPECT_EQ(ph.dataLength, sum);
    EXPECT_EQ(file.size(), kFileHeaderSize + kPageHeaderSize + sum);
}

TEST(FaxWriter, HeaderHoldsSignatureCountOffsetStationAndTime)
{
    const QDateTime when(QDate(2026, 12, 24), QTime(13, 45, 31));
    const QByteArray file = writeToBuffer([&](FaxWriter &w) {
        for (int p = 0; p < 3; ++p) {
            w.addWhiteLine();
            w.endPage();
        }
        w.finish("1234", when);
    });
    ASSERT_GE(file.size(), kFileHeaderSize);
    EXPECT_EQ(file.left(6), QByteArray("APF10\x1A"));
    // date: day 24, month 12, year 46; time: 31 s / 2, 45 min, 13 h
    EXPECT_EQ(file.mid(6, 4), QByteArray("\xAF\x6D\x98\x5D", 4));
    EXPECT_EQ(file[10], 4);
    EXPECT_EQ(file.mid(11, 20), QByteArray("1234") + QByteArray(16, ' '));
    EXPECT_EQ(file[31], 0);
    EXPECT_EQ(qFromLittleEndian<std::uint16_t>(file.constData() + 32), 3);
    EXPECT_EQ(qFromLittleEndian<std::uint32_t>(file.constData() + 34), 64u);
    EXPECT_EQ(file.mid(38, 26), QByteArray(26, '\0'));
}

TEST(FaxWriter, StationIdentifierIsCutAtTwentyCharacters)
{
    const QByteArray file = writeToBuffer([](FaxWriter &w) { w.finish("+86 10 1234 5678 9012 345"); });
    EXPECT_EQ(file[10], 20);
    EXPECT_EQ(file.mid(11, 20), QByteArray("+86 10 1234 5678 901"));
    EXPECT_EQ(file.size(), kFileHeaderSize);
}

TEST(FaxWriter, DosTimeRoundTrips)
{
    const QDateTime when(QDate(1999, 2, 28), QTime(23, 59, 58));
    EXPECT_EQ(fromDosTime(toDosTime(when)), when);
}

TEST(FaxWriter, PagesLongerThanTheWriteBufferKeepEveryByte)
{
    // Black and white runs of one pixel make lines of over a kilobyte, so records
    // straddle the 4096-byte buffer and some go straight through.
    Line stripes(216, 0x55);
    const QByteArray file = writeToBuffer([&](FaxWriter &w) {
        for (int i = 0; i < 40; ++i)
            w.addLine(stripes, 1728, {0, false});
        w.endPage();
        w.finish("");
    });
    const auto records = recordsOf(file, kFileHeaderSize);
    ASSERT_EQ(records.size(), 41u);
    for (std::size_t i = 1; i < 40; ++i)
        EXPECT_EQ(records[i].body, records[0].body) << i;
    const Decoded d = decodeBytes(file);
    ASSERT_EQ(d.lines.size(), 40u);
    EXPECT_EQ(d.lines[39], stripes);
}

TEST(FaxWriter, PageFlagsAreKeptPerPage)
{
    const QByteArray file = writeToBuffer([](FaxWriter &w) {
        w.setPageFlags(kPageFine | kPageWide);
        w.addLine(Line(256, 0), 2048, {0, false});
        w.endPage();
        w.setPageFlags(0);
        w.endPage();
        w.finish("");
    });
    const FaxPageHeader first = FaxPageHeader::parse(file.constData() + kFileHeaderSize);
    EXPECT_EQ(first.flags, kPageFine | kPageWide | kPageLineRecords);
    const FaxPageHeader second =
        FaxPageHeader::parse(file.constData() + kFileHeaderSize + kPageHeaderSize + first.dataLength);
    EXPECT_EQ(second.flags, kPageLineRecords);
    EXPECT_EQ(second.dataLength, 14u) << "an empty page is only its end-of-page record";
}

TEST(FaxWriter, UnwritableFileIsAFileError)
{
    QTemporaryDir dir;
    FaxWriter w;
    try {
        w.create(dir.filePath("missing/folder/out.fax"));
        FAIL() << "created a file in a missing folder";
    } catch (const FaxError &e) {
        EXPECT_EQ(e.kind(), FaxErrorKind::FileSystem);
    }
}

TEST(FaxWriter, FailedWriteClosesTheFileAndReports)
{
    QFile full("/dev/full");
    if (!full.open(QIODevice::WriteOnly))
        GTEST_SKIP() << "no /dev/full";
    FaxWriter w;
    w.create(full);
    try {
        for (int i = 0; i < 2000; ++i)
            w.addLine(Line(216, 0x55), 1728, {0, false});
        w.endPage();
        w.finish("");
        FAIL() << "writing to a full device succeeded";
    } catch (const FaxError &e) {
        EXPECT_EQ(e.kind(), FaxErrorKind::FileSystem);
    }
    EXPECT_FALSE(full.isOpen());
}

} // namespace
