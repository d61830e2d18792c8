#include "ContactTestSupport.h"

#include "contacts/ContactGroups.h"
#include "platform/Gbk.h"

using namespace tollvane;
using namespace tollvane::contacts;
using namespace tollvane::contacts::test;

namespace {

struct ReadCase {
    const char *ini; // UTF-8 here, GBK on disk
    QStringList groups;
};

class ReadGroups : public InTempFolder, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ReadGroups, CountKeysThenReadPartZeroUpward)
{
    writeFile(kSettingsFileName, gbk::encode(QString::fromUtf8(GetParam().ini)));
    EXPECT_EQ(ReadContactGroups(), GetParam().groups) << GetParam().ini;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadGroups,
    ::testing::Values(ReadCase{"[MODEM]\r\nsettle=1\r\n", {}},
                      ReadCase{"[depart]\r\npart0=同学\r\npart1=同事\r\n", {"同学", "同事"}},
                      // Gaps: two keys, so part0 and part1 are read; part2 is not.
                      ReadCase{"[depart]\r\npart0=同学\r\npart2=家人\r\n", {"同学", "我的朋友"}},
                      ReadCase{"[depart]\r\npart0=同学\r\npart5=家人\r\n", {"同学", "我的朋友"}},
                      // Keys in any order are read by name.
                      ReadCase{"[depart]\npart1=乙\npart0=甲\n", {"甲", "乙"}},
                      ReadCase{"[depart]\r\npart0=同学\r\npart1=同学\r\n", {"同学", "同学"}}));

TEST(ReadGroupsMissing, NoSettingsFileGivesNoGroups)
{
    EXPECT_TRUE(ReadContactGroups(QStringLiteral("/nonexistent/phoneset.ini")).isEmpty());
}

class WriteGroups : public InTempFolder {};

TEST_F(WriteGroups, EraseAndRenumberFromPartZeroKeepingOtherSections)
{
    writeFile(kSettingsFileName,
              gbk::encode(QStringLiteral(
                  "[MODEM]\r\nsettle=1\r\n[depart]\r\npart0=甲\r\npart2=丙\r\n[song]\r\n3=a.wav\r\n")));
    WriteContactGroups({QStringLiteral("乙"), QStringLiteral("丁")});
    EXPECT_EQ(ReadContactGroups(), QStringList({"乙", "丁"}));
    const QString text = gbk::decode(readFile(kSettingsFileName));
    EXPECT_FALSE(text.contains(QStringLiteral("part2")));
    EXPECT_TRUE(text.contains(QStringLiteral("settle=1")));
    EXPECT_TRUE(text.contains(QStringLiteral("3=a.wav")));
}

TEST_F(WriteGroups, EmptyListErasesTheSection)
{
    writeFile(kSettingsFileName, "[depart]\r\npart0=a\r\n[MODEM]\r\nname=x\r\n");
    WriteContactGroups({});
    const QString text = gbk::decode(readFile(kSettingsFileName));
    EXPECT_FALSE(text.contains(QStringLiteral("depart"), Qt::CaseInsensitive));
    EXPECT_TRUE(text.contains(QStringLiteral("name=x")));
    EXPECT_TRUE(ReadContactGroups().isEmpty());
}

} // namespace
