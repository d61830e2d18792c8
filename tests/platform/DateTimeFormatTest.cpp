#include "platform/DateTimeFormat.h"

#include <gtest/gtest.h>

namespace tollvane::datetime {
namespace {

class DateTimeFormatTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        setLocaleForTesting(std::nullopt);
        setFormatsForTesting({}, {});
    }
    const QDateTime m_moment{QDate(2005, 6, 1), QTime(14, 3, 7)};
};

TEST_F(DateTimeFormatTest, FormatStringsCanBePinned)
{
    setFormatsForTesting(QStringLiteral("yyyy-M-d"), QStringLiteral("H:mm:ss"));
    EXPECT_EQ(shortDateLongTime(m_moment), QStringLiteral("2005-6-1 14:03:07"));
    EXPECT_EQ(longTime(QTime(9, 5, 0)), QStringLiteral("9:05:00"));
}

TEST_F(DateTimeFormatTest, FollowsTheLocaleWithoutTimeZone)
{
    for (const QLocale &locale :
         {QLocale(QLocale::Chinese, QLocale::China), QLocale(QLocale::English, QLocale::UnitedStates),
          QLocale(QLocale::German, QLocale::Germany)}) {
        setLocaleForTesting(locale);
        EXPECT_EQ(shortDate(m_moment.date()), locale.toString(m_moment.date(), QLocale::ShortFormat));
        EXPECT_FALSE(longTimeFormat().contains(u't')) << longTimeFormat().toStdString();
        const QString time = longTime(m_moment.time());
        EXPECT_TRUE(time.contains(QStringLiteral("03")) && time.contains(QStringLiteral("07")))
            << time.toStdString();
    }
    setLocaleForTesting(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(longTime(m_moment.time()), QStringLiteral("2:03:07 PM"));
}

TEST_F(DateTimeFormatTest, DefaultsToTheSystemLocale)
{
    EXPECT_EQ(shortDateFormat(), QLocale::system().dateFormat(QLocale::ShortFormat));
}

} // namespace
} // namespace tollvane::datetime
