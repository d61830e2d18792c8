#include "platform/ProfileFile.h"

#include "platform/Gbk.h"
#include "platform/SettingsKeys.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tollvane {
namespace {

class ProfileFileTest : public ::testing::Test {
protected:
    QString path(const QString &name = QStringLiteral("phoneset.ini")) const { return m_dir.filePath(name); }
    QString put(const QByteArray &bytes, const QString &name = QStringLiteral("phoneset.ini")) const
    {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path(name);
    }
    QByteArray contents(const QString &p) const
    {
        QFile f(p);
        if (!f.open(QIODevice::ReadOnly))
            return "<missing>";
        return f.readAll();
    }
    QStringList folderEntries() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }
    QTemporaryDir m_dir;
};

ProfileError::Kind kindOf(const std::function<void()> &work)
{
    try {
        work();
    } catch (const ProfileError &e) {
        EXPECT_FALSE(e.message().isEmpty());
        return e.kind();
    }
    ADD_FAILURE() << "no ProfileError raised";
    return ProfileError::Kind::Usage;
}

// A hand-edited file: comments, garbage, keys outside sections, blanks, duplicates,
// quotes, undecodable bytes and mixed line ends.
const QByteArray kMessy = QByteArray("orphan=before any section\n"
                                     "; a comment=with an equals sign\r\n"
                                     "[MODEM]\n"
                                     "  Name  =  Line One  \n"
                                     "garbage line without equals\n"
                                     "=no key\n"
                                     "ringnum=4\n"
                                     "RINGNUM=9\n"
                                     "quoted=\"  padded  \"\n"
                                     "single='x'\n"
                                     "half=\"open\n"
                                     "empty=\n"
                                     "[broken\n"
                                     "still=modem\n"
                                     "bad=\xff\xfe\x81\n"
                                     "  [ depart ]  \r\n"
                                     "part0=") +
                          gbk::encode(QStringLiteral("同事")) +
                          QByteArray("\r\n"
                                     "[modem]\n"
                                     "late=ignored, the first section wins\n"
                                     "[song]\n"
                                     "*=star.wav"); // no line end at the end of the file

struct ReadCase {
    const char *section;
    const char *key;
    const char *expected;
};

class ProfileRead : public ProfileFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ProfileRead, ReadsWithProfileSemantics)
{
    const ProfileFile ini(put(kMessy));
    const ReadCase c = GetParam();
    EXPECT_EQ(
        ini.readString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QStringLiteral("<default>")),
        QString::fromUtf8(c.expected))
        << c.section << "/" << c.key;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProfileRead,
    ::testing::Values(ReadCase{"MODEM", "name", "Line One"},     // names and values trimmed
                      ReadCase{"modem", "NAME", "Line One"},     // case-insensitive
                      ReadCase{"MODEM", "ringnum", "4"},         // first duplicate wins
                      ReadCase{"MODEM", "quoted", "  padded  "}, // matching quotes dropped
                      ReadCase{"MODEM", "single", "x"},          //
                      ReadCase{"MODEM", "half", "\"open"},       // unmatched quote kept
                      ReadCase{"MODEM", "empty", ""},            // present but empty is not the default
                      ReadCase{"MODEM", "still", "modem"},       // "[broken" is no section header
                      ReadCase{"MODEM", "late", "<default>"},    // later duplicate section ignored
                      ReadCase{"MODEM", "garbage line without equals", "<default>"},
                      ReadCase{"MODEM", "orphan", "<default>"}, // keys before any section belong nowhere
                      ReadCase{"depart", "part0", "同事"},      // GBK decoded
                      ReadCase{"song", "*", "star.wav"},        // last line without line end
                      ReadCase{"nosuch", "name", "<default>"}, ReadCase{"MODEM", "nosuch", "<default>"}));

TEST_F(ProfileFileTest, UndecodableBytesReadWithoutCrashing)
{
    const ProfileFile ini(put(kMessy));
    const QString bad = ini.readString(QStringLiteral("MODEM"), QStringLiteral("bad"), QString());
    EXPECT_FALSE(bad.isEmpty());
    EXPECT_TRUE(bad.contains(QChar::ReplacementCharacter));
}

TEST_F(ProfileFileTest, MissingFileGivesDefaultsAndCreatesNothing)
{
    const ProfileFile ini(path());
    EXPECT_EQ(ini.readString(QStringLiteral("MODEM"), QStringLiteral("name"), QStringLiteral("aa")),
              QStringLiteral("aa"));
    EXPECT_EQ(ini.readInt(QStringLiteral("MODEM"), QStringLiteral("ringnum"), 6), 6);
    EXPECT_EQ(ini.keyCount(QStringLiteral("depart")), 0);
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(ProfileFileTest, ListsKeysInFileOrderOnceEach)
{
    const ProfileFile ini(put(kMessy));
    EXPECT_EQ(ini.keys(QStringLiteral("modem")),
              (QStringList{"Name", "ringnum", "quoted", "single", "half", "empty", "still", "bad"}));
    EXPECT_EQ(ini.keyCount(QStringLiteral("MODEM")), 8);
    EXPECT_EQ(ini.keys(QStringLiteral("DEPART")), QStringList{"part0"});
    EXPECT_TRUE(ini.keys(QStringLiteral("nosuch")).isEmpty());
    EXPECT_EQ(ini.sections(), (QStringList{"MODEM", "depart", "song"}));
}

struct IntCase {
    const char *value;
    int expected;
};

class ProfileInt : public ProfileFileTest, public ::testing::WithParamInterface<IntCase> {};

TEST_P(ProfileInt, ReadsTheLeadingInteger)
{
    const ProfileFile ini(put(QByteArray("[a]\nk=") + GetParam().value + "\n"));
    EXPECT_EQ(ini.readInt(QStringLiteral("a"), QStringLiteral("k"), 77), GetParam().expected)
        << GetParam().value;
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfileInt,
                         ::testing::Values(IntCase{"12", 12}, IntCase{"  7  ", 7}, IntCase{"12abc", 12},
                                           IntCase{"abc", 0}, IntCase{"", 0}, IntCase{"-5", -5},
                                           IntCase{"+3", 3}, IntCase{"2147483647", 2147483647},
                                           IntCase{"4294967297", 1}, // wraps at 32 bits
                                           IntCase{"99999999999999999999999", -159383553}));

TEST_F(ProfileFileTest, RewriteKeepsEveryUntouchedByte)
{
    const QString p = put(kMessy);
    ProfileFile ini(p);
    ini.writeString(QStringLiteral("modem"), QStringLiteral("RINGNUM"), QStringLiteral("2"));
    QByteArray expected = kMessy;
    expected.replace("ringnum=4\n", "ringnum=2\n"); // the first one, stored spelling kept
    EXPECT_EQ(contents(p), expected);
}

TEST_F(ProfileFileTest, NewKeyGoesAfterTheSectionsLastKey)
{
    const QString p = put("[MODEM]\r\nname=a\r\n\r\n; about groups\r\n[depart]\r\npart0=x\r\n");
    ProfileFile ini(p);
    ini.writeString(QStringLiteral("MODEM"), QStringLiteral("settle"), QStringLiteral("1"));
    EXPECT_EQ(contents(p),
              QByteArray("[MODEM]\r\nname=a\r\nsettle=1\r\n\r\n; about groups\r\n[depart]\r\npart0=x\r\n"));
}

TEST_F(ProfileFileTest, NewLinesTakeTheFilesLineEnd)
{
    const QString lf = put("[song]\n*=a.wav", QStringLiteral("lf.ini"));
    ProfileFile(lf).writeString(QStringLiteral("song"), QStringLiteral("#"), QStringLiteral("b.wav"));
    ProfileFile(lf).writeString(QStringLiteral("MODEM"), QStringLiteral("settle"), QStringLiteral("1"));
    EXPECT_EQ(contents(lf), QByteArray("[song]\n*=a.wav\n#=b.wav\n[MODEM]\nsettle=1\n"));

    const QString fresh = path(QStringLiteral("new.ini"));
    ProfileFile(fresh).writeString(QStringLiteral("MODEM"), QStringLiteral("name"), QStringLiteral("aa"));
    ProfileFile(fresh).writeString(QStringLiteral("MODEM"), QStringLiteral("ringnum"), QStringLiteral("3"));
    EXPECT_EQ(contents(fresh), QByteArray("[MODEM]\r\nname=aa\r\nringnum=3\r\n"));
}

TEST_F(ProfileFileTest, ValuesAreStoredAsGbk)
{
    ProfileFile ini(path());
    ini.writeString(QStringLiteral("depart"), QStringLiteral("part0"), QStringLiteral("我的朋友"));
    // A character GBK lacks keeps a GB18030 code instead of turning into '?'.
    ini.writeString(QStringLiteral("depart"), QStringLiteral("part1"), QStringLiteral("€😀"));
    EXPECT_EQ(contents(path()), QByteArray("[depart]\r\npart0=\xce\xd2\xb5\xc4\xc5\xf3\xd3\xd1\r\npart1=") +
                                    gbk::encode(QStringLiteral("€😀")) + "\r\n");
    EXPECT_EQ(ini.readString(QStringLiteral("depart"), QStringLiteral("part1"), QString()),
              QStringLiteral("€😀"));
}

TEST_F(ProfileFileTest, EraseSectionRemovesEveryCopyAndNothingElse)
{
    const QString p =
        put("[song]\n3=a.wav\n[MODEM]\nname=a\n[SONG]\n4=b.wav\n; trailing comment\n[depart]\npart0=x\n");
    ProfileFile ini(p);
    ini.eraseSection(QStringLiteral("Song"));
    EXPECT_EQ(contents(p), QByteArray("[MODEM]\nname=a\n[depart]\npart0=x\n"));
    EXPECT_FALSE(ini.hasSection(QStringLiteral("song")));
    ini.eraseSection(QStringLiteral("nosuch")); // no-op, no rewrite needed
    EXPECT_EQ(contents(p), QByteArray("[MODEM]\nname=a\n[depart]\npart0=x\n"));
}

TEST_F(ProfileFileTest, RemoveKeyDropsAllItsDuplicates)
{
    const QString p = put("[a]\nk=1\nx=2\nK=3\n[b]\nk=4\n");
    ProfileFile(p).removeKey(QStringLiteral("A"), QStringLiteral("k"));
    EXPECT_EQ(contents(p), QByteArray("[a]\nx=2\n[b]\nk=4\n"));
}

TEST_F(ProfileFileTest, AValueCannotInjectLines)
{
    ProfileFile ini(path());
    ini.writeString(QStringLiteral("depart"), QStringLiteral("part0"),
                    QStringLiteral("a\r\n[MODEM]\nsettle=1"));
    EXPECT_EQ(ini.readString(QStringLiteral("MODEM"), QStringLiteral("settle"), QStringLiteral("0")),
              QStringLiteral("0"));
    EXPECT_EQ(ini.keyCount(QStringLiteral("depart")), 1);
}

TEST_F(ProfileFileTest, NamesThatCannotBeStoredRaise)
{
    ProfileFile ini(path());
    const QString ok = QStringLiteral("ok");
    for (const QString &bad : {QString(), QStringLiteral("  "), QStringLiteral("a\nb"), QStringLiteral("a=b"),
                               QStringLiteral("[x"), QStringLiteral(";c")})
        EXPECT_EQ(kindOf([&] { ini.writeString(ok, bad, ok); }), ProfileError::Kind::Usage)
            << bad.toStdString();
    EXPECT_EQ(kindOf([&] { ini.writeString(QStringLiteral("a]b"), ok, ok); }), ProfileError::Kind::Usage);
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(ProfileFileTest, WriteIntoAMissingFolderRaises)
{
    put("x", QStringLiteral("plainfile"));
    ProfileFile ini(path(QStringLiteral("plainfile/phoneset.ini"))); // parent is a file: fails even for root
    EXPECT_EQ(kindOf([&] { ini.writeString(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")); }),
              ProfileError::Kind::Write);
}

// A write that fails half way (the file-size limit stops it even for root) must leave the
// old file whole and no temporary file behind.
TEST_F(ProfileFileTest, FailedWriteLeavesTheOldFileWhole)
{
    QByteArray old = "[MODEM]\r\n";
    for (int i = 0; i < 200; ++i)
        old += "key" + QByteArray::number(i) + "=value\r\n";
    const QString p = put(old);
    const QStringList before = folderEntries();

    ProfileFile ini(p);
    ProfileError::Kind kind = ProfileError::Kind::Usage;
    {
        const testing::FileSizeLimit limit(1024);
        ASSERT_TRUE(limit.set());
        try {
            ini.writeString(QStringLiteral("MODEM"), QStringLiteral("settle"), QStringLiteral("1"));
        } catch (const ProfileError &e) {
            kind = e.kind();
        }
    }

    EXPECT_EQ(kind, ProfileError::Kind::Write);
    EXPECT_EQ(contents(p), old);
    EXPECT_EQ(folderEntries(), before);
}

TEST_F(ProfileFileTest, UnreadableExistingFileIsNotOverwritten)
{
    QDir(m_dir.path()).mkdir(QStringLiteral("dir.ini")); // exists, cannot be read as a file
    ProfileFile ini(path(QStringLiteral("dir.ini")));
    EXPECT_EQ(ini.readString(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("d")),
              QStringLiteral("d"));
    EXPECT_THROW(ini.writeString(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")),
                 ProfileError);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("dir.ini"))).isDir());
}

// The stored names are the file format: a file written by the program's settings windows
// must read back through the constants, and writing through them must give the same names.
TEST_F(ProfileFileTest, SettingsKeysMatchTheStoredFile)
{
    using namespace settings;
    const ProfileFile shipped(QStringLiteral(TOLLVANE_TEST_DATA "/platform/phoneset.ini"));
    struct Expect {
        QLatin1String section, key;
        const char *value;
    };
    const Expect table[] = {
        {kModem, kName, "Standard 56000 bps Modem"},
        {kModem, kRingNum, "3"},
        {kModem, kWaveFile, "ask.wav"},
        {kModem, kSettle, "1"},
        {kModem, kPreNum, "9"},
        {kModem, kVcast, "0"},
        {kModem, kOutPre, "1"},
        {kModem, kSpass, "1"},
        {kSong, QLatin1String("3"), "C:\\music\\月亮代表我的心.wav"},
    };
    ProfileFile copy(path());
    for (const Expect &e : table) {
        EXPECT_EQ(shipped.readString(e.section, e.key, QStringLiteral("<missing>")),
                  QString::fromUtf8(e.value))
            << e.key.data();
        copy.writeString(e.section, e.key, QString::fromUtf8(e.value));
    }
    ASSERT_EQ(shipped.keyCount(kDepart), 3);
    for (int i = 0; i < 3; ++i)
        copy.writeString(kDepart, partKey(i), shipped.readString(kDepart, partKey(i), defaultGroupName()));
    EXPECT_EQ(shipped.readString(kDepart, partKey(0), QString()), defaultGroupName());
    EXPECT_EQ(shipped.readString(kDepart, partKey(3), defaultGroupName()), defaultGroupName());

    // Same names, same spelling, same values (order of [MODEM] aside).
    const ProfileFile written(path());
    for (const QString &section : shipped.sections()) {
        if (section == kSong)
            continue; // only one song key copied
        EXPECT_EQ(written.keys(section), shipped.keys(section)) << section.toStdString();
    }
    EXPECT_TRUE(contents(path()).contains(
        "[MODEM]\r\nname=Standard 56000 bps Modem\r\nringnum=3\r\nwavefile=ask.wav"));
}

} // namespace
} // namespace tollvane
