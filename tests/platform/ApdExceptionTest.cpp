#include "platform/ApdException.h"

#include <gtest/gtest.h>

namespace tollvane::apd {
namespace {

struct MessageCase {
    int code;
    const char *text; // empty: the table has none
};

class ApdMessages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(ApdMessages, TextOfCode)
{
    EXPECT_EQ(errorMessage(GetParam().code), QString::fromLatin1(GetParam().text)) << GetParam().code;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApdMessages,
    ::testing::Values(MessageCase{-13801, "Already allocated"},
                      MessageCase{-13803, "Bearer mode unavailable"}, MessageCase{-13804, ""},
                      MessageCase{-13805, "Call unavailable"},
                      MessageCase{-13809, "Dial failed, no dialtone"}, MessageCase{-13810, "Dial failed"},
                      MessageCase{-13811, "Dial failed"}, MessageCase{-13812, "Incompatible API version"},
                      MessageCase{-13847, "Invalid media mode"}, MessageCase{-13848, "Invalid message ID"},
                      MessageCase{-13849, ""}, MessageCase{-13850, "Invalid parameter"},
                      MessageCase{-13864, "Line mapper failed"}, MessageCase{-13881, "User info too big"},
                      MessageCase{-13882, "Reinit failed"}, MessageCase{-13886, "No multiple instance"},
                      MessageCase{-13887, ""}, MessageCase{-13800, ""},
                      MessageCase{ecPortNotAssigned, "ComPort component not assigned"},
                      MessageCase{ecTapiBusy, "TAPI already open, dialing or answering"},
                      MessageCase{ecTapiNotSet, "TapiMode not set in TApdComPort"},
                      MessageCase{ecTapiNoSelect, "No TAPI device selected"},
                      MessageCase{ecTapiLoadFail, "Failed to find/load TAPI.DLL"},
                      MessageCase{ecTapiGetAddrFail, "Failed to get TAPI address"},
                      MessageCase{ecTapiUnexpected, "Unexpected TAPI error"},
                      MessageCase{ecTapiVoiceNotSupported, "TAPI device does not support voice extensions"},
                      MessageCase{ecTapiTranslateFail, "Unable to translate address"},
                      MessageCase{ecTapiWaveFail, "TAPI wave file error"},
                      MessageCase{ecTapiWaveReadError, "Unable to read wave file data"},
                      MessageCase{ecTapiWaveDeviceInUse, "Wave device in use"},
                      MessageCase{ecTapiWaveFileExists, "Wave file already exists"},
                      MessageCase{ecTapiWaveNoData, "No wave data available"},
                      MessageCase{ecFileNotFound, "File not found"}));

TEST(ApdExceptionTest, ServiceErrorCodes)
{
    EXPECT_EQ(serviceErrorCode(static_cast<std::int32_t>(0x80000001u)), -13801);
    EXPECT_EQ(serviceErrorCode(static_cast<std::int32_t>(0x80000005u)), -13805);
    EXPECT_EQ(serviceErrorCode(static_cast<std::int32_t>(0x80000056u)), -13886);
}

TEST(ApdExceptionTest, RaisesServiceErrorsWithTheirClassAndText)
{
    try {
        raiseServiceError(static_cast<std::int32_t>(0x80000005u));
        FAIL();
    } catch (const ETapiCallUnavail &e) {
        EXPECT_EQ(e.code(), -13805);
        EXPECT_EQ(e.message(), QStringLiteral("Call unavailable"));
    }
    try {
        raiseServiceError(static_cast<std::int32_t>(0x80000030u));
        FAIL();
    } catch (const ETapiCallUnavail &) {
        FAIL() << "only 80000005 is ETapiCallUnavail";
    } catch (const ETapiException &e) {
        EXPECT_EQ(e.code(), -13848);
        EXPECT_EQ(e.message(), QStringLiteral("Invalid message ID"));
    }
    // No table entry: a system message, never an empty text.
    try {
        raiseServiceError(static_cast<std::int32_t>(0x80000004u));
        FAIL();
    } catch (const ETapiException &e) {
        EXPECT_EQ(e.code(), -13804);
        EXPECT_FALSE(e.message().isEmpty());
        EXPECT_TRUE(e.message().contains(QStringLiteral("-13804")));
    }
}

TEST(ApdExceptionTest, FamilyIsCatchableByItsBases)
{
    try {
        throw ETapiWaveFail(ecTapiWaveDeviceInUse, errorMessage(ecTapiWaveDeviceInUse));
    } catch (const EAPDException &e) {
        EXPECT_EQ(e.code(), -13943);
        EXPECT_STREQ(e.what(), "Wave device in use");
        EXPECT_NE(dynamic_cast<const ETapiException *>(&e), nullptr);
    }
}

} // namespace
} // namespace tollvane::apd
