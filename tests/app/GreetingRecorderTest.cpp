#include "app/AppFixture.h"

#include "app/GreetingRecorder.h"
#include "line/service/WaveBackends.h"

#include <QLabel>
#include <QPushButton>

using namespace tollvane;
using tollvane::testing::MessageBoxAnswerer;

namespace {

// Without a sound card (as in the test machines) the recorder reaches the card through
// the sound module, finds nothing there and says so, staying ready for another try.
TEST(GreetingRecorderTest, WithoutASoundCardSaysWhatIsMissing)
{
    if (line::detail::querySoundCardInput(line::WaveFormat::line()) != line::WaveResult::NoInputDevice ||
        line::detail::querySoundCardOutput(line::WaveFormat::line()) != line::WaveResult::NoOutputDevice)
        GTEST_SKIP() << "this machine has a sound card";
    app::GreetingRecorder recorder;
    recorder.show();
    recorder.setRecordingForTesting(QByteArray(1600, '\x11'));
    const QString before = recorder.stateLabel->text();
    const struct {
        QPushButton *button;
        QString message;
    } cases[] = {
        {recorder.recordButton, QStringLiteral("没有找到麦克风，无法录音。请接上麦克风后再试。")},
        {recorder.playButton, QStringLiteral("没有找到声卡，无法播放。")},
    };
    for (const auto &c : cases) {
        MessageBoxAnswerer answerer;
        c.button->click();
        EXPECT_EQ(answerer.texts, QStringList{c.message});
        EXPECT_EQ(recorder.stateLabel->text(), before);
        EXPECT_TRUE(recorder.recordButton->isEnabled());
        EXPECT_FALSE(recorder.stopButton->isEnabled());
        EXPECT_TRUE(recorder.playButton->isEnabled());
        EXPECT_EQ(recorder.recording(), QByteArray(1600, '\x11')) << "a failed try keeps the recording";
    }
}

} // namespace
