#include "platform/HomeFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace tollvane::home {
namespace {

class HomeFolderTest : public ::testing::Test {
protected:
    void SetUp() override { m_savedCwd = QDir::currentPath(); }
    void TearDown() override { QDir::setCurrent(m_savedCwd); }

    // A share folder holding the shipped files (each containing its own name) and the desktop entry.
    QString makeShare(const QString &relative, bool withDesktopEntry = true)
    {
        const QString folder = m_dir.filePath(relative);
        EXPECT_TRUE(QDir().mkpath(folder));
        QStringList names = shippedFiles();
        if (withDesktopEntry)
            names << QStringLiteral("tollvane.desktop");
        for (const QString &name : names)
            write(QDir(folder).filePath(name), name.toUtf8());
        return QFileInfo(folder).absoluteFilePath();
    }
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QString mkdir(const QString &relative)
    {
        EXPECT_TRUE(QDir().mkpath(m_dir.filePath(relative)));
        return m_dir.filePath(relative);
    }

    QTemporaryDir m_dir;
    QString m_savedCwd;
};

TEST_F(HomeFolderTest, FindsTheShareFolderOfEachLayout)
{
    struct Layout {
        const char *share;
        const char *program;
    };
    const Layout layouts[] = {
        {"usr/share/tollvane", "usr/bin"},                     // installed
        {"build/debug/share/tollvane", "build/debug/src/app"}, // build tree copy
        {"src/share", "src/build/x/src/app"},                  // source tree, no copy in the build
    };
    for (const Layout &l : layouts) {
        QTemporaryDir dir;
        m_dir.swap(dir);
        const QString share = makeShare(QString::fromUtf8(l.share));
        EXPECT_EQ(findShareFolder(mkdir(QString::fromUtf8(l.program))), share) << l.share;
    }
}

TEST_F(HomeFolderTest, IgnoresFoldersThatAreNotOurs)
{
    makeShare(QStringLiteral("usr/share/tollvane"), false); // same names, no desktop entry
    EXPECT_TRUE(findShareFolder(mkdir(QStringLiteral("usr/bin"))).isEmpty());
    EXPECT_TRUE(findShareFolder(QString()).isEmpty());
}

TEST_F(HomeFolderTest, TheSourceShareFolderHoldsTheShippedFiles)
{
    EXPECT_EQ(findShareFolder(QStringLiteral(TOLLVANE_SHARE_DIR "/..")),
              QDir(QStringLiteral(TOLLVANE_SHARE_DIR)).absolutePath());
}

TEST_F(HomeFolderTest, CopiesMissingFilesAndKeepsTheUsersOwn)
{
    const QString share = makeShare(QStringLiteral("share/tollvane"));
    const QString home = m_dir.filePath(QStringLiteral("data/tollvane"));
    ASSERT_TRUE(QDir().mkpath(home));
    write(home + QStringLiteral("/ask.wav"), "my own greeting");

    const Prepared p = prepare(home, share);
    EXPECT_EQ(p.folder, QFileInfo(home).absoluteFilePath());
    EXPECT_EQ(QDir::currentPath(), QFileInfo(home).canonicalFilePath());
    EXPECT_EQ(p.copied, (QStringList{"ph.wav", "静音.wav", "readme.txt", "phoneset.ini"}));
    EXPECT_TRUE(p.missing.isEmpty());
    EXPECT_EQ(read(home + QStringLiteral("/ask.wav")), QByteArray("my own greeting"));
    EXPECT_EQ(read(home + QStringLiteral("/静音.wav")), QStringLiteral("静音.wav").toUtf8());
    EXPECT_TRUE(QFileInfo(home + QStringLiteral("/readme.txt")).isWritable());

    // A second start copies nothing.
    EXPECT_TRUE(prepare(home, share).copied.isEmpty());
}

TEST_F(HomeFolderTest, CreatesTheFolderEvenWithoutShippedFiles)
{
    const QString home = m_dir.filePath(QStringLiteral("a/b/c"));
    const Prepared p = prepare(home, QString());
    EXPECT_TRUE(QFileInfo(home).isDir());
    EXPECT_EQ(p.missing, shippedFiles());
    EXPECT_TRUE(p.copied.isEmpty());
}

TEST_F(HomeFolderTest, AFolderThatCannotBeMadeRaises)
{
    write(m_dir.filePath(QStringLiteral("file")), "x");
    EXPECT_THROW(prepare(m_dir.filePath(QStringLiteral("file/home")), QString()), HomeFolderError);
    EXPECT_THROW(prepare(m_dir.filePath(QStringLiteral("file")), QString()), HomeFolderError);
}

TEST_F(HomeFolderTest, AFolderWeMayNotWriteToRaisesWithTheReason)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes to any folder; the start on a read-only mount covers it end to end";
    const QString folder = m_dir.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    try {
        prepare(folder, QString());
        ADD_FAILURE() << "an unwritable folder was taken";
    } catch (const HomeFolderError &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("cannot write to the home folder %1: permission denied").arg(folder));
    }
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(HomeFolderTest, DefaultFollowsXdgDataHome)
{
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", "/tmp/tollvane-xdg-data");
    EXPECT_EQ(defaultHomeFolder(), QStringLiteral("/tmp/tollvane-xdg-data/tollvane"));
    qunsetenv("XDG_DATA_HOME");
    EXPECT_TRUE(defaultHomeFolder().endsWith(QStringLiteral("/.local/share/tollvane")));
    if (!saved.isNull())
        qputenv("XDG_DATA_HOME", saved);
}

} // namespace
} // namespace tollvane::home
