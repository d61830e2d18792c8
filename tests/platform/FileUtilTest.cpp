#include "platform/FileUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dirent.h>

namespace tollvane::files {
namespace {

struct PathCase {
    const char *in;
    const char *out;
};

class CanonicalPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(CanonicalPath, OneSpellingPerFolder)
{
    EXPECT_EQ(canonicalPath(QString::fromUtf8(GetParam().in)), QString::fromUtf8(GetParam().out))
        << GetParam().in;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CanonicalPath,
    ::testing::Values(PathCase{"FAXs\\SENDBOX\\a.fax", "FAXs/SENDBOX/a.fax"},
                      PathCase{"faxs/sendbox", "FAXs/SENDBOX"}, PathCase{"Faxs\\SentBox\\", "FAXs/SENTBOX"},
                      PathCase{"FAXs\\", "FAXs"}, PathCase{"faxs\\other\\X.FAX", "FAXs/other/X.FAX"},
                      PathCase{"WAVERS\\P1.wav", "wavers/P1.wav"},
                      PathCase{".\\wavers//H2.wav", "wavers/H2.wav"},
                      PathCase{"sendbox/a.fax", "sendbox/a.fax"}, // only under FAXs
                      PathCase{"wavers2/a", "wavers2/a"}, PathCase{"ask.wav", "ask.wav"},
                      PathCase{"/home/u/WAVERS/x.wav", "/home/u/WAVERS/x.wav"}, PathCase{"", ""}));

struct NameCase {
    const char *in;
    const char *out;
};

class SafeName : public ::testing::TestWithParam<NameCase> {};

TEST_P(SafeName, StaysAPlainName)
{
    EXPECT_EQ(safeFileNamePart(QString::fromUtf8(GetParam().in)), QString::fromUtf8(GetParam().out));
}

INSTANTIATE_TEST_SUITE_P(Cases, SafeName,
                         ::testing::Values(NameCase{"13800138000", "13800138000"},
                                           NameCase{"../../etc/passwd", ".._.._etc_passwd"},
                                           NameCase{"a\\b", "a_b"}, NameCase{"..", "__"}, NameCase{".", "_"},
                                           NameCase{"...", "..."}, NameCase{"tab\there", "tab_here"},
                                           NameCase{"nl\r\n", "nl__"}, NameCase{"del\x7f", "del_"},
                                           NameCase{"张三 传真", "张三 传真"}, NameCase{"", ""}));

TEST(SafeNameTest, NulIsReplaced)
{
    const QString withNul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    EXPECT_EQ(safeFileNamePart(withNul), QStringLiteral("a_b"));
}

TEST(SafeNameTest, LongNamesAreCutAtACharacterBoundary)
{
    EXPECT_EQ(safeFileNamePart(QString(300, u'x')), QString(200, u'x'));
    // 3-byte characters: 66 fit in 200 bytes, the 67th would cross.
    const QString han = QString(100, QChar(0x4E2D));
    EXPECT_EQ(safeFileNamePart(han), QString(66, QChar(0x4E2D)));
    // 4-byte characters (surrogate pairs) are never split: 50 fit exactly.
    QString emoji;
    for (int i = 0; i < 60; ++i)
        emoji += QStringLiteral("😀");
    const QString cut = safeFileNamePart(QStringLiteral("a") + emoji);
    EXPECT_EQ(cut.toUtf8().size(), 1 + 49 * 4);
    EXPECT_FALSE(cut.back().isHighSurrogate());
}

struct MaskCase {
    const char *name;
    const char *mask;
    bool match;
};

class Mask : public ::testing::TestWithParam<MaskCase> {};

TEST_P(Mask, MatchesCaseInsensitively)
{
    EXPECT_EQ(matchesMask(QString::fromUtf8(GetParam().name), QString::fromUtf8(GetParam().mask)),
              GetParam().match)
        << GetParam().name << " ~ " << GetParam().mask;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Mask,
    ::testing::Values(MaskCase{"a.wav", "*.wav", true}, MaskCase{"A.WAV", "*.wav", true},
                      MaskCase{"a.wavx", "*.wav", false}, MaskCase{"a.wa", "*.wav", false},
                      MaskCase{"P1-2.wav", "P*.wav", true}, MaskCase{"p1.WAV", "P*.wav", true},
                      MaskCase{"H1.wav", "P*.wav", false}, MaskCase{"noext", "*.*", true},
                      MaskCase{"x.fax", "?.fax", true}, MaskCase{"xy.fax", "?.fax", false},
                      MaskCase{"录音.wav", "录*.WAV", true}, MaskCase{"[a].wav", "[a].wav", true},
                      MaskCase{"aaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*c", false},
                      MaskCase{"", "*", true}, MaskCase{"\u212A1.wav", "k*.wav", true},
                      MaskCase{"k1.wav", "\u212A*.wav", true}));

class ListingTest : public ::testing::Test {
protected:
    void touch(const QString &name)
    {
        QFile f(m_dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The order readdir gives, to compare with.
    QStringList fileSystemOrder()
    {
        QStringList names;
        DIR *d = opendir(QFile::encodeName(m_dir.path()).constData());
        while (dirent *e = readdir(d))
            names << QFile::decodeName(e->d_name);
        closedir(d);
        return names;
    }
    QTemporaryDir m_dir;
};

TEST_F(ListingTest, ListsMatchingFilesInFileSystemOrder)
{
    for (const char *n : {"P3.wav", "a.txt", "p1.WAV", "H2.wav", "P2.Wav", "Pnot.wavx"})
        touch(QString::fromUtf8(n));
    QDir(m_dir.path()).mkdir(QStringLiteral("P9.wav")); // a folder, not listed by default

    QStringList expected;
    for (const QString &n : fileSystemOrder())
        if (n.startsWith(u'P', Qt::CaseInsensitive) &&
            n.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive) && n != QStringLiteral("P9.wav"))
            expected << n;
    EXPECT_EQ(listMatching(m_dir.path(), QStringLiteral("P*.wav")), expected);
    EXPECT_EQ(listMatching(m_dir.path(), QStringLiteral("*.wav")).size(), 4);
    EXPECT_TRUE(listMatching(m_dir.path(), QStringLiteral("P*.wav"), Entries::FilesAndFolders)
                    .contains(QStringLiteral("P9.wav")));
    EXPECT_TRUE(listMatching(m_dir.filePath(QStringLiteral("missing")), QStringLiteral("*")).isEmpty());
}

TEST_F(ListingTest, EveryEntryListingAgreesWithTheMaskNameByName)
{
    // Names the listing turns away early by their first bytes, and names it must not.
    for (const char *n : {"P1.wav", "p2.WAV", "H3.wav", "h4.wav", "P", "Px.wa", "录音.wav", "\u212A5.wav",
                          "k6.wav", "\u017F7.wav", "s8.wav", "_9.wav"})
        touch(QString::fromUtf8(n));
    for (const char *m : {"P*.wav", "H*.wav", "k*.wav", "S*.WAV", "录*.wav", "?*.wav", "*.*", "Px.wav"}) {
        const QString mask = QString::fromUtf8(m);
        QStringList expected;
        for (const QString &n : fileSystemOrder())
            if (n != QStringLiteral(".") && n != QStringLiteral("..") && matchesMask(n, mask))
                expected << n;
        EXPECT_EQ(listMatching(m_dir.path(), mask, Entries::FilesAndFolders), expected) << m;
    }
}

TEST_F(ListingTest, TempFilesAreNewAndUnique)
{
    QSet<QString> seen;
    for (int i = 0; i < 20; ++i) {
        const QString p = createUniqueTempFile(m_dir.path(), QStringLiteral("w"), QStringLiteral("TMP"), 256);
        const QString name = QFileInfo(p).fileName();
        EXPECT_TRUE(QFileInfo(p).isFile());
        EXPECT_EQ(QFileInfo(p).absolutePath(), QFileInfo(m_dir.path()).absoluteFilePath());
        bool ok = false;
        const uint n = name.mid(1, name.size() - 5).toUInt(&ok, 16);
        EXPECT_TRUE(ok && n >= 1 && n <= 256) << name.toStdString();
        EXPECT_TRUE(name.startsWith(u'w') && name.endsWith(QStringLiteral(".TMP")));
        EXPECT_FALSE(seen.contains(name));
        seen.insert(name);
    }
}

TEST_F(ListingTest, TempFileFindsTheLastFreeNumberAndFailsWhenNoneIsLeft)
{
    for (int n = 1; n <= 4; ++n)
        if (n != 3)
            touch(QStringLiteral("t%1.TMP").arg(n, 0, 16));
    EXPECT_EQ(QFileInfo(createUniqueTempFile(m_dir.path(), QStringLiteral("t"), QStringLiteral("TMP"), 4))
                  .fileName(),
              QStringLiteral("t3.TMP"));
    EXPECT_THROW(createUniqueTempFile(m_dir.path(), QStringLiteral("t"), QStringLiteral("TMP"), 4),
                 FileError);
    EXPECT_THROW(createUniqueTempFile(m_dir.filePath(QStringLiteral("missing")), QStringLiteral("t")),
                 FileError);
}

TEST_F(ListingTest, FreeSpaceComesFromTheSystemOrTheHook)
{
    const qint64 real = freeDiskSpace(m_dir.path());
    EXPECT_GT(real, 0);
    setFreeDiskSpaceForTesting(12345);
    EXPECT_EQ(freeDiskSpace(m_dir.path()), 12345);
    setFreeDiskSpaceForTesting(0);
    EXPECT_EQ(freeDiskSpace(m_dir.path()), 0);
    setFreeDiskSpaceForTesting(std::nullopt);
    EXPECT_GT(freeDiskSpace(m_dir.path()), 0);
}

} // namespace
} // namespace tollvane::files
