#include "line/service/SoundCardModule.h"
#include "line/service/WaveBackends.h"
#include "line/service/WaveDevice.h"
#include "platform/Module.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMediaDevices>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace tollvane::line::testing {
namespace {

TEST(SoundCardModuleTest, TheCardComesFromItsOwnModule)
{
    const auto &card = module::load<detail::SoundCardModule>("sound");
    EXPECT_EQ(card.version, detail::kSoundCardModuleVersion);
    // The functions are the module's own code, not a copy linked into this program.
    for (void *fn : {reinterpret_cast<void *>(card.queryOutput), reinterpret_cast<void *>(card.makeOutput),
                     reinterpret_cast<void *>(card.queryInput), reinterpret_cast<void *>(card.makeInput),
                     reinterpret_cast<void *>(card.inputName)}) {
        Dl_info info{};
        ASSERT_NE(dladdr(fn, &info), 0);
        EXPECT_EQ(QFileInfo(QString::fromLocal8Bit(info.dli_fname)).fileName(),
                  QStringLiteral("libtollvane-sound.so"));
    }
}

TEST(SoundCardModuleTest, RecordingWithoutAMicrophoneFailsCleanly)
{
    if (!QMediaDevices::audioInputs().isEmpty())
        GTEST_SKIP() << "this machine has a microphone";
    struct Owner : QObject {
        int notices = 0;
    } owner;
    std::unique_ptr<WaveInput> in;
    EXPECT_EQ(WaveInput::query(kWaveMapper, WaveFormat::line()), WaveResult::NoInputDevice);
    EXPECT_EQ(WaveInput::open(
                  kWaveMapper, WaveFormat::line(), &owner, [&](const WaveNotice &) { ++owner.notices; }, &in),
              WaveResult::NoInputDevice);
    EXPECT_EQ(in, nullptr);
    std::unique_ptr<detail::InputBackend> backend;
    EXPECT_EQ(detail::makeSoundCardInput(WaveFormat::pcm(44100, 16, 2), &backend), WaveResult::NoInputDevice);
    EXPECT_EQ(backend, nullptr);
    EXPECT_TRUE(detail::soundCardInputName().isEmpty());
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(owner.notices, 0);
}

} // namespace
} // namespace tollvane::line::testing
