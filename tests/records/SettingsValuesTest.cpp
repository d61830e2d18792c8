#include "records/SettingsValues.h"

#include <gtest/gtest.h>

using namespace tollvane::records;

namespace {

TEST(SettingsValues, Booleans)
{
    const struct {
        const char *text;
        bool value;
    } good[] = {{"1", true},    {"0", false},     {"2", true},      {"-1", true}, {"True", true},
                {"TRUE", true}, {"false", false}, {"FaLsE", false}, {" 1 ", true}};
    for (const auto &c : good)
        EXPECT_EQ(settingToBoolean(QString::fromLatin1(c.text)), c.value) << c.text;
    for (const char *bad : {"", "yes", "on", "1x", "t"}) {
        try {
            settingToBoolean(QString::fromLatin1(bad));
            ADD_FAILURE() << bad;
        } catch (const ConvertError &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      QStringLiteral("'%1' is not a valid boolean value").arg(bad));
        }
    }
}

TEST(SettingsValues, Integers)
{
    EXPECT_EQ(settingToInteger(QStringLiteral("6")), 6);
    EXPECT_EQ(settingToInteger(QStringLiteral("-3")), -3);
    EXPECT_EQ(settingToInteger(QStringLiteral(" 12 ")), 12);
    for (const char *bad : {"", "abc", "1.5", "3 rings"})
        EXPECT_THROW(settingToInteger(QString::fromLatin1(bad)), ConvertError) << bad;
}

} // namespace
