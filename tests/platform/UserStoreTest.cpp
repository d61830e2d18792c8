#include "platform/UserStore.h"

#include "platform/ProfileFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace tollvane {
namespace {

const QString kKey = QStringLiteral("SOFTWARE\\Kestrova\\QUOR\\TAPI");

TEST(UserStoreTest, DefaultPathFollowsXdgConfigHome)
{
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "/tmp/tollvane-xdg-test");
    EXPECT_EQ(UserStore::defaultPath(), QStringLiteral("/tmp/tollvane-xdg-test/tollvane/registry.ini"));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_TRUE(UserStore::defaultPath().endsWith(QStringLiteral("/.config/tollvane/registry.ini")));
    if (!saved.isNull())
        qputenv("XDG_CONFIG_HOME", saved);
}

TEST(UserStoreTest, KeyPathsCompareLikeRegistryKeys)
{
    EXPECT_EQ(UserStore::normalizedKey(kKey), QStringLiteral("SOFTWARE/Kestrova/QUOR/TAPI"));
    EXPECT_EQ(UserStore::normalizedKey(QStringLiteral("\\SOFTWARE//Kestrova/QUOR/TAPI\\")),
              QStringLiteral("SOFTWARE/Kestrova/QUOR/TAPI"));

    QTemporaryDir dir;
    UserStore store(dir.filePath(QStringLiteral("deep/folder/registry.ini"))); // folders made on first write
    store.writeValue(kKey, QStringLiteral("$0000ABCD"), QStringLiteral("17"));
    EXPECT_EQ(store.readValue(QStringLiteral("software/kestrova/quor/tapi"), QStringLiteral("$0000abcd"),
                              QString()),
              QStringLiteral("17"));
    EXPECT_TRUE(store.keyExists(QStringLiteral("SOFTWARE/KESTROVA/QUOR/TAPI")));
}

// The line device's record: one "$"+pid value per running process; earlier ones removed.
TEST(UserStoreTest, ValuesAreListedWrittenAndDeleted)
{
    QTemporaryDir dir;
    UserStore store(dir.filePath(QStringLiteral("registry.ini")));
    EXPECT_TRUE(store.valueNames(kKey).isEmpty());
    EXPECT_EQ(store.readValue(kKey, QStringLiteral("$00000001"), QStringLiteral("none")),
              QStringLiteral("none"));
    store.deleteValue(kKey, QStringLiteral("$00000001")); // absent: nothing happens
    EXPECT_FALSE(QFile::exists(store.filePath()));

    store.writeValue(kKey, QStringLiteral("$000004D2"), QStringLiteral("1"));
    store.writeValue(kKey, QStringLiteral("$000010E1"), QStringLiteral("2"));
    store.writeValue(QStringLiteral("SOFTWARE\\Other"), QStringLiteral("keep"), QStringLiteral("me"));
    store.writeValue(kKey, QStringLiteral("$000004D2"), QStringLiteral("3")); // overwrite keeps its place
    EXPECT_EQ(store.valueNames(kKey), (QStringList{"$000004D2", "$000010E1"}));
    EXPECT_EQ(store.readValue(kKey, QStringLiteral("$000004D2"), QString()), QStringLiteral("3"));

    for (const QString &name : store.valueNames(kKey))
        store.deleteValue(kKey, name);
    EXPECT_TRUE(store.valueNames(kKey).isEmpty());
    EXPECT_EQ(store.readValue(QStringLiteral("SOFTWARE\\Other"), QStringLiteral("keep"), QString()),
              QStringLiteral("me"));

    store.deleteKey(QStringLiteral("SOFTWARE\\Other"));
    EXPECT_FALSE(store.keyExists(QStringLiteral("SOFTWARE\\Other")));
}

TEST(UserStoreTest, AStoreThatCannotBeWrittenRaises)
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath(QStringLiteral("tollvane")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    UserStore store(dir.filePath(QStringLiteral("tollvane/registry.ini")));
    EXPECT_THROW(store.writeValue(kKey, QStringLiteral("$1"), QStringLiteral("1")), ProfileError);
}

} // namespace
} // namespace tollvane
