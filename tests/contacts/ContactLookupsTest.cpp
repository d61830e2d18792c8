#include "ContactTestSupport.h"

#include "contacts/ContactLookups.h"

#include <QFile>

#include <gmock/gmock.h>

using namespace tollvane::contacts;
using namespace tollvane::contacts::test;
using Rows = std::vector<std::pair<QString, QString>>;

namespace {

class Lookups : public InTempFolder {
protected:
    // A small book: numbers with and without area codes, a blank inside a number,
    // a number and a name held twice, a record with every number filled.
    void writeBook()
    {
        writeContacts({
            {"全满", "01062345678", "82345678", "13900000001", "13000000001", "5550001", "all five", "同事"},
            {"张三", "62345678", "", "13900000002", "", "", "老同学", "同学"},
            {"李四", "6234 5678", "010-6666", "", "", "5550001", "", "同事"},
            {"张三", "11111111", "22222222", "", "", "", "second", "家人"},
            {"王五", "", "", "", "13000000009", "", "旧组", "旧组"},
        });
    }
};

TEST_F(Lookups, MissingFileChangesNothing)
{
    QString name = QStringLiteral("as passed");
    LookupContactName(QStringLiteral("62345678"), name);
    EXPECT_EQ(name, QStringLiteral("as passed"));

    RecordingList list;
    list.rows = {{"kept", "row"}};
    FillGroupContacts(kAllNumbersGroup, list);
    FillContactNumbers(QStringLiteral("张三"), list);
    EXPECT_FALSE(SearchContactNumbers(QStringLiteral("张三"), list));
    EXPECT_EQ(list.rows, (Rows{{"kept", "row"}}));
    EXPECT_EQ(list.clears, 0);
}

TEST_F(Lookups, EmptyFileGivesNewNumberAndEmptyLists)
{
    writeFile(kContactFileName, {});
    QString name;
    LookupContactName(QStringLiteral("62345678"), name);
    EXPECT_EQ(name, kNewNumberName);
    name.clear();
    LookupContactName(QString(), name);
    EXPECT_EQ(name, kNewNumberName);

    RecordingList list;
    list.rows = {{"old", "row"}};
    FillGroupContacts(kAllNumbersGroup, list);
    EXPECT_TRUE(list.rows.empty());
    list.rows = {{"old", "row"}};
    FillContactNumbers(QStringLiteral("张三"), list);
    EXPECT_TRUE(list.rows.empty());
}

struct NameCase {
    const char *number;
    const char *name;
};

class LookupName : public Lookups, public ::testing::WithParamInterface<NameCase> {};

TEST_P(LookupName, FirstRecordHoldingTheExactNumberWins)
{
    writeBook();
    QString name = QStringLiteral("before");
    LookupContactName(QString::fromUtf8(GetParam().number), name);
    EXPECT_EQ(name, QString::fromUtf8(GetParam().name)) << GetParam().number;
}

INSTANTIATE_TEST_SUITE_P(Cases, LookupName,
                         ::testing::Values(NameCase{"62345678",
                                                    "张三"}, // not 全满, whose number has the area code
                                           NameCase{"01062345678", "全满"}, // and the other way round
                                           NameCase{"6234 5678", "李四"},   // the blank is part of the number
                                           NameCase{"62345678 ", "新号码"}, // no trimming
                                           NameCase{"5550001", "全满"},     // held twice: the first record
                                           NameCase{"13000000009", "王五"}, // found in the mobile-2 field
                                           NameCase{"010-6666", "李四"},    // found in the office field
                                           NameCase{"22222222", "张三"},    // the second 张三
                                           NameCase{"6234", "新号码"},      // no prefix matching
                                           NameCase{"", "张三"}, // empty equals the first empty field
                                           NameCase{"99999999", "新号码"}));

TEST_F(Lookups, EmptyNumberIsNewWhenEveryNumberIsFilled)
{
    writeContacts({{"甲", "1", "2", "3", "4", "5"}, {"乙", "6", "7", "8", "9", "0"}});
    QString name;
    LookupContactName(QString(), name);
    EXPECT_EQ(name, kNewNumberName);
}

struct GroupCase {
    const char *group;
    Rows rows;
};

class FillGroup : public Lookups, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(FillGroup, RowsOfTheGroupInFileOrder)
{
    writeBook();
    RecordingList list;
    list.rows = {{"stale", "row"}};
    FillGroupContacts(QString::fromUtf8(GetParam().group), list);
    EXPECT_EQ(list.rows, GetParam().rows) << GetParam().group;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FillGroup,
    ::testing::Values(
        GroupCase{
            "所有号码",
            {{"全满", "all five"}, {"张三", "老同学"}, {"李四", ""}, {"张三", "second"}, {"王五", "旧组"}}},
        GroupCase{"同事", {{"全满", "all five"}, {"李四", ""}}},
        GroupCase{"旧组", {{"王五", "旧组"}}}, // a group the settings no longer list
        GroupCase{"分组标签", {}},             // the tree's root, passed like a group
        GroupCase{"同", {}}, GroupCase{"", {}}));

TEST_F(Lookups, NumbersOfTheFirstContactOfThatName)
{
    writeBook();
    RecordingList list;
    FillContactNumbers(QStringLiteral("张三"), list);
    EXPECT_EQ(list.rows, (Rows{{"固定电话", "62345678"},
                               {"办公电话", ""},
                               {"手机号一", "13900000002"},
                               {"手机号二", ""},
                               {"小 灵 通", ""}}));
    FillContactNumbers(QStringLiteral("张"), list);
    EXPECT_TRUE(list.rows.empty());
}

TEST_F(Lookups, TrailingPartialRecordIsIgnoredByEveryLookup)
{
    writeBook();
    // A record cut short that would match everything if it were read.
    QFile f(kContactFileName);
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write(recordImage({"残", "77777777", "", "", "", "", "", "残组"}).left(197));
    f.close();

    QString name;
    LookupContactName(QStringLiteral("77777777"), name);
    EXPECT_EQ(name, kNewNumberName);
    RecordingList list;
    FillGroupContacts(QStringLiteral("残组"), list);
    EXPECT_TRUE(list.rows.empty());
    FillGroupContacts(kAllNumbersGroup, list);
    EXPECT_EQ(list.rows.size(), 5u);
    FillContactNumbers(QStringLiteral("残"), list);
    EXPECT_TRUE(list.rows.empty());
}

TEST_F(Lookups, OversizedLengthBytesAndInvalidGbkAreReadWithinTheRecord)
{
    // Every length byte 0xFF and every text byte an invalid GBK lead: each field
    // reads as its whole area, never beyond the record.
    QByteArray junk(198 * 3 + 5, char(0xFF));
    writeFile(kContactFileName, junk);
    QString name;
    LookupContactName(QString(QByteArray(20, char(0xFF))), name);
    EXPECT_EQ(name, kNewNumberName);
    RecordingList list;
    FillGroupContacts(kAllNumbersGroup, list);
    ASSERT_EQ(list.rows.size(), 3u);
    EXPECT_FALSE(list.rows[0].first.isEmpty());
}

TEST_F(Lookups, MillionsOfRecordsEndToEnd)
{
    const qint64 count = 1'500'000;
    {
        QFile f(kContactFileName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize((count - 1) * 198));
        ASSERT_TRUE(f.seek((count - 1) * 198));
        f.write(recordImage({"最后", "1", "2", "3", "4", "87654321"}));
    }
    QString name;
    LookupContactName(QStringLiteral("87654321"), name);
    EXPECT_EQ(name, QStringLiteral("最后"));
    RecordingList list;
    FillContactNumbers(QStringLiteral("最后"), list);
    EXPECT_EQ(list.rows.back(), (std::pair<QString, QString>{"小 灵 通", "87654321"}));
}

// ---- The number search's own rule ----

struct SearchCase {
    const char *typed;
    bool searched;
    Rows rows; // in the order found; the window sorts them
};

class Search : public Lookups, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(Search, TrimmedTypedNameAgainstUntrimmedStoredName)
{
    writeContacts({{"张三", "1", "2", "3", "4", "5"},
                   {"李四 ", "6", "", "", "", ""},
                   {"张三", "7", "", "", "", "9"},
                   {"13900000001", "", "", "", "", ""},
                   {"王五", "", "", "13900000002"}});
    RecordingList list;
    list.rows = {{"stale", "row"}};
    EXPECT_EQ(SearchContactNumbers(QString::fromUtf8(GetParam().typed), list), GetParam().searched);
    EXPECT_EQ(list.rows, GetParam().rows) << GetParam().typed;
}

const Rows kStale = {{"stale", "row"}};
INSTANTIATE_TEST_SUITE_P(
    Cases, Search,
    ::testing::Values(
        SearchCase{"  张三\t\r\n",
                   true,
                   {{"固定电话", "1"},
                    {"办公电话", "2"},
                    {"手机(移动)", "3"},
                    {"手机(联通)", "4"},
                    {"小 灵 通", "5"},
                    {"固定电话", "7"},
                    {"办公电话", ""},
                    {"手机(移动)", ""},
                    {"手机(联通)", ""},
                    {"小 灵 通", "9"}}},
        SearchCase{"李四 ", true, {}}, // the stored name ends in a blank: never found
        SearchCase{"李四", true, {}}, SearchCase{"13900000002", true, {}}, // names only
        SearchCase{
            "13900000001",
            true, // unless a name is that text
            {{"固定电话", ""}, {"办公电话", ""}, {"手机(移动)", ""}, {"手机(联通)", ""}, {"小 灵 通", ""}}},
        SearchCase{"张", true, {}},
        SearchCase{"", false, kStale}, // nothing to search: the list keeps its rows
        SearchCase{" \t ", false, kStale}));

TEST(TrimBlanksAndControls, OnlyCharactersUpToBlankGo)
{
    EXPECT_EQ(trimBlanksAndControls(QStringLiteral("\x01 a b\x1f ")), QStringLiteral("a b"));
    // A full-width blank is a character of the name, not a blank to trim.
    EXPECT_EQ(trimBlanksAndControls(QStringLiteral("\u3000张三\u3000")), QStringLiteral("\u3000张三\u3000"));
    EXPECT_EQ(trimBlanksAndControls(QStringLiteral("   ")), QString());
}

} // namespace
