#include "ContactTestSupport.h"

#include "contacts/ContactFile.h"
#include "platform/Gbk.h"

#include <QDir>
#include <QFile>

#include <gmock/gmock.h>

using namespace tollvane;
using namespace tollvane::contacts;
using namespace tollvane::contacts::test;
using ::testing::ElementsAre;

namespace {

QByteArray g(const char *utf8)
{
    return gbk::encode(QString::fromUtf8(utf8));
}

// ---- The record's layout and the cut to capacity ----

struct FieldCase {
    ContactField field;
    int offset;
    int capacity;
};

class RecordLayout : public ::testing::TestWithParam<FieldCase> {};

TEST_P(RecordLayout, TextLandsAtItsOffsetBehindItsLengthByte)
{
    const FieldCase c = GetParam();
    ContactRecord r;
    r.setText(c.field, QStringLiteral("张3"));
    const QByteArray image = r.toBytes();
    ASSERT_EQ(image.size(), 198);
    EXPECT_EQ(image[c.offset], 3);
    EXPECT_EQ(image.mid(c.offset + 1, 3), g("张3"));
    // Everything else of the record stays zero.
    QByteArray rest = image;
    rest.replace(c.offset, 4, QByteArray(4, '\0'));
    EXPECT_EQ(rest, QByteArray(198, '\0'));
    EXPECT_EQ(ContactRecord::capacity(c.field), c.capacity);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, RecordLayout,
    ::testing::Values(FieldCase{ContactField::Name, 0, 20}, FieldCase{ContactField::FixedPhone, 21, 20},
                      FieldCase{ContactField::OfficePhone, 42, 20}, FieldCase{ContactField::Mobile1, 63, 20},
                      FieldCase{ContactField::Mobile2, 84, 20}, FieldCase{ContactField::Phs, 105, 20},
                      FieldCase{ContactField::Remark, 126, 50}, FieldCase{ContactField::Group, 177, 20}));

struct CutCase {
    ContactField field;
    const char *value;
    const char *stored;
};

class CutToCapacity : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutToCapacity, LongValueIsCutAtACharacterBoundary)
{
    const CutCase c = GetParam();
    ContactRecord r;
    r.setText(c.field, QString::fromUtf8(c.value));
    EXPECT_EQ(r.bytes(c.field).toByteArray(), g(c.stored));
    EXPECT_EQ(r.text(c.field), QString::fromUtf8(c.stored));
}

INSTANTIATE_TEST_SUITE_P(
    Values, CutToCapacity,
    ::testing::Values(CutCase{ContactField::Name, "一二三四五六七八九十", "一二三四五六七八九十"},
                      CutCase{ContactField::Name, "一二三四五六七八九十甲", "一二三四五六七八九十"},
                      // 21 bytes: the cut would split the last character, which goes whole.
                      CutCase{ContactField::Name, "a一二三四五六七八九十", "a一二三四五六七八九"},
                      CutCase{ContactField::FixedPhone, "0123456789012345678901234", "01234567890123456789"},
                      CutCase{ContactField::Remark, "一二三四五六七八九十一二三四五六七八九十一二三四五六",
                              "一二三四五六七八九十一二三四五六七八九十一二三四五"},
                      CutCase{ContactField::Group, "", ""}));

TEST(ContactRecordBytes, LengthByteAboveCapacityReadsAsCapacity)
{
    QByteArray image(198, 'x');
    image[0] = char(0xFF); // name
    image[126] = char(51); // remark, one above its capacity
    image[177] = char(20); // group, exactly the capacity
    const ContactRecord r = ContactRecord::fromBytes(image.constData());
    EXPECT_EQ(r.bytes(ContactField::Name).size(), 20);
    EXPECT_EQ(r.bytes(ContactField::Remark).size(), 50);
    EXPECT_EQ(r.bytes(ContactField::Group).size(), 20);
    // The name's area ends before the next field's length byte.
    EXPECT_EQ(r.bytes(ContactField::Name).toByteArray(), QByteArray(20, 'x'));
}

TEST(ContactRecordBytes, InvalidGbkBytesDecodeWithoutLosingTheStoredBytes)
{
    QByteArray image(198, '\0');
    const QByteArray bad("\x81\xFF\xFE\x80", 4);
    image[0] = 4;
    image.replace(1, 4, bad);
    const ContactRecord r = ContactRecord::fromBytes(image.constData());
    EXPECT_EQ(r.bytes(ContactField::Name).toByteArray(), bad);
    EXPECT_FALSE(r.text(ContactField::Name).isEmpty());
    EXPECT_EQ(r.toBytes(), image);
}

// ---- Reading ----

class ContactFileReading : public InTempFolder {};

TEST_F(ContactFileReading, MissingFileVisitsNothing)
{
    int visited = 0;
    EXPECT_FALSE(forEachContact([&](const ContactRecord &) { return ++visited, true; }));
    EXPECT_EQ(visited, 0);
}

TEST_F(ContactFileReading, DirectoryOfThatNameCountsAsMissing)
{
    ASSERT_TRUE(QDir().mkdir(kContactFileName));
    EXPECT_FALSE(forEachContact([](const ContactRecord &) { return true; }));
}

TEST_F(ContactFileReading, TrailingPartialRecordIsNeverVisited)
{
    for (int extra : {0, 1, 197}) {
        QByteArray bytes = recordImage({"甲"}) + recordImage({"乙"});
        bytes += recordImage({"丙"}).left(extra);
        writeFile(kContactFileName, bytes);
        EXPECT_THAT(namesOf(readContacts()), ElementsAre("甲", "乙")) << extra;
    }
}

TEST_F(ContactFileReading, RecordsAcrossManyBlocksAreVisitedInOrder)
{
    // Sparse: millions of empty records cost no disk, and every block boundary is
    // crossed; one named record sits at the very end.
    const qint64 count = 2'000'000;
    {
        QFile f(kContactFileName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize((count - 1) * 198));
        ASSERT_TRUE(f.seek((count - 1) * 198));
        ASSERT_EQ(f.write(recordImage({"末", "", "", "", "", "", "", ""}) + "tail"), 202);
    }
    qint64 visited = 0;
    QByteArray last;
    forEachContact([&](const ContactRecord &r) {
        ++visited;
        if (r.name.length != 0)
            last = r.name.bytes().toByteArray();
        return true;
    });
    EXPECT_EQ(visited, count);
    EXPECT_EQ(last, g("末"));
}

TEST_F(ContactFileReading, StopsAtTheFirstRecordTheVisitorRefuses)
{
    writeContacts({{"甲"}, {"乙"}, {"丙"}});
    QStringList seen;
    forEachContact([&](const ContactRecord &r) {
        seen << r.text(ContactField::Name);
        return seen.size() < 2;
    });
    EXPECT_EQ(seen, QStringList({"甲", "乙"}));
}

TEST_F(ContactFileReading, FileMadeByAnotherProgramReads)
{
    const auto contacts = readContacts(fixture("other_program.txl"));
    ASSERT_EQ(contacts.size(), 3u);
    EXPECT_EQ(contacts[0].name, QStringLiteral("王小明"));
    EXPECT_EQ(contacts[0].fixedPhone, QStringLiteral("010-62345678"));
    EXPECT_EQ(contacts[0].mobile1, QStringLiteral("13912345678"));
    EXPECT_EQ(contacts[0].remark, QStringLiteral("大学同学，住在海淀区"));
    EXPECT_EQ(contacts[0].group, QStringLiteral("同学"));
    EXPECT_EQ(contacts[1].name, QStringLiteral("李  四"));
    EXPECT_EQ(contacts[1].officePhone, QStringLiteral("6234 5678"));
    EXPECT_EQ(contacts[1].mobile2, QStringLiteral("13012345678"));
    EXPECT_EQ(contacts[1].phs, QStringLiteral("5551234"));
    EXPECT_EQ(contacts[2].fixedPhone, QString()); // stale bytes after an empty text
    EXPECT_EQ(contacts[2].remark, QStringLiteral("备注：无"));
}

TEST_F(ContactFileReading, GroupContactsMatchTheGroupExactly)
{
    writeContacts({{"甲", "", "", "", "", "", "", "同学"},
                   {"乙", "", "", "", "", "", "", "同学 "},
                   {"丙", "", "", "", "", "", "", "同事"},
                   {"丁", "", "", "", "", "", "", "同学"}});
    QStringList names;
    for (const ContactRecord &r : readGroupContacts(QStringLiteral("同学")))
        names << r.text(ContactField::Name);
    EXPECT_EQ(names, QStringList({"甲", "丁"}));
    EXPECT_TRUE(readGroupContacts(QStringLiteral("同")).empty());
}

// ---- Saving ----

class ContactFileSaving : public InTempFolder {};

TEST_F(ContactFileSaving, FirstSaveWritesTheFormatByteForByte)
{
    const std::vector<ContactRecord> rows = {
        makeRecord({"张三", "010-1", "", "139", "", "", "老同学", "ignored"}),
        makeRecord({"李四", "", "62345678", "", "130", "555", "", ""})};
    saveGroupContacts(QStringLiteral("同学"), rows);

    QByteArray expected;
    expected += fieldImage(g("张三"), 20) + fieldImage("010-1", 20) + fieldImage("", 20) +
                fieldImage("139", 20) + fieldImage("", 20) + fieldImage("", 20) +
                fieldImage(g("老同学"), 50) + fieldImage(g("同学"), 20);
    expected += fieldImage(g("李四"), 20) + fieldImage("", 20) + fieldImage("62345678", 20) +
                fieldImage("", 20) + fieldImage("130", 20) + fieldImage("555", 20) + fieldImage("", 50) +
                fieldImage(g("同学"), 20);
    EXPECT_EQ(readFile(kContactFileName), expected);
    EXPECT_FALSE(QFile::exists(kContactBackupName)); // nothing to copy the first time
}

TEST_F(ContactFileSaving, GroupRowsComeFirstThenOtherGroupsUnchangedInTheirOrder)
{
    // Other groups' records carry stale tails and an oversized length byte: they
    // must be carried over as they are, byte for byte.
    QByteArray x1 = recordImage({"X1", "1", "", "", "", "", "", "X"});
    x1[1 + 2] = 'z';      // stale byte after the name
    x1[126] = char(0xFF); // remark length above capacity
    const QByteArray g1 = recordImage({"G1", "2", "", "", "", "", "", "G"});
    const QByteArray y1 = recordImage({"Y1", "3", "", "", "", "", "", "Y"});
    const QByteArray g2 = recordImage({"G2", "4", "", "", "", "", "", "G"});
    const QByteArray x2 = recordImage({"X2", "5", "", "", "", "", "", "X"});
    const QByteArray before = x1 + g1 + y1 + g2 + x2 + "partial";
    writeFile(kContactFileName, before);

    saveGroupContacts(QStringLiteral("G"), {makeRecord({"Ga"}), makeRecord({"Gb"})});

    const QByteArray after = readFile(kContactFileName);
    EXPECT_EQ(after, recordImage({"Ga", "", "", "", "", "", "", "G"}) +
                         recordImage({"Gb", "", "", "", "", "", "", "G"}) + x1 + y1 + x2);
    EXPECT_EQ(readFile(kContactBackupName), before);
}

TEST_F(ContactFileSaving, SavingWithNoGroupDropsRecordsWithAnEmptyGroup)
{
    writeContacts({{"A", "", "", "", "", "", "", ""},
                   {"B", "", "", "", "", "", "", "同学"},
                   {"C", "", "", "", "", "", "", ""},
                   {"D", "", "", "", "", "", "", "同事"}});
    saveGroupContacts(QString(), {});
    EXPECT_THAT(namesOf(readContacts()), ElementsAre("B", "D"));
}

TEST_F(ContactFileSaving, EmptyListRemovesOnlyThatGroup)
{
    writeContacts({{"A", "", "", "", "", "", "", "G"},
                   {"B", "", "", "", "", "", "", "H"},
                   {"C", "", "", "", "", "", "", "G"}});
    saveGroupContacts(QStringLiteral("G"), {});
    EXPECT_THAT(namesOf(readContacts()), ElementsAre("B"));
}

TEST_F(ContactFileSaving, EachSaveReplacesTheCopyWithThePreviousContents)
{
    saveGroupContacts(QStringLiteral("G"), {makeRecord({"one"})});
    const QByteArray first = readFile(kContactFileName);
    saveGroupContacts(QStringLiteral("G"), {makeRecord({"two"})});
    EXPECT_EQ(readFile(kContactBackupName), first);
    const QByteArray second = readFile(kContactFileName);
    saveGroupContacts(QStringLiteral("H"), {makeRecord({"three"})});
    EXPECT_EQ(readFile(kContactBackupName), second);
    EXPECT_THAT(namesOf(readContacts()), ElementsAre("three", "two"));
}

TEST_F(ContactFileSaving, LongGroupNameIsCutInTheRecords)
{
    saveGroupContacts(QStringLiteral("一二三四五六七八九十甲乙"), {makeRecord({"A"})});
    EXPECT_EQ(readContacts().at(0).group, QStringLiteral("一二三四五六七八九十"));
}

TEST_F(ContactFileSaving, FailedBackupLeavesTheContactFileWholeAndSaysSo)
{
    writeContacts({{"A", "", "", "", "", "", "", "G"}, {"B", "", "", "", "", "", "", "H"}});
    const QByteArray before = readFile(kContactFileName);
    // The copy cannot be made where a folder stands in its way.
    ASSERT_TRUE(QDir().mkdir(kContactBackupName));
    try {
        saveGroupContacts(QStringLiteral("G"), {});
        FAIL() << "the save reported success";
    } catch (const ContactFileError &e) {
        EXPECT_TRUE(e.message().contains(kContactBackupName)) << e.message().toStdString();
    }
    EXPECT_EQ(readFile(kContactFileName), before);
    // No temporary file is left behind.
    EXPECT_EQ(QDir().entryList(QDir::Files), QStringList({kContactFileName}));
}

TEST_F(ContactFileSaving, UnwritableFolderLeavesTheContactFileWhole)
{
    // A contact file in a folder that is a file's path cannot be created at all.
    writeFile(QStringLiteral("plain"), "x");
    EXPECT_THROW(saveGroupContacts(QStringLiteral("G"), {makeRecord({"A"})},
                                   QStringLiteral("plain/kqd2005.txl"), QStringLiteral("plain/kqd2005.tmp")),
                 ContactFileError);
    EXPECT_EQ(readFile(QStringLiteral("plain")), QByteArray("x"));
}

} // namespace
