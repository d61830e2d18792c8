#pragma once

#include <QByteArray>
#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;

namespace tollvane::line::detail {
class InputBackend;
class OutputBackend;
} // namespace tollvane::line::detail

// "制作留言": records a greeting from the default microphone in the line's voice
// format (8000/s, 16 bits, mono), plays it back on the sound card and saves it as a
// wave file that the settings window can choose as the greeting. The card is reached
// through the wave layer's sound card backends, so Qt Multimedia is loaded only once the
// user records or plays here.
namespace tollvane::app {

class GreetingRecorder : public QDialog {
    Q_OBJECT
public:
    explicit GreetingRecorder(QWidget *parent = nullptr);
    ~GreetingRecorder() override;

    QPushButton *recordButton;
    QPushButton *stopButton;
    QPushButton *playButton;
    QPushButton *saveButton;
    QPushButton *closeButton;
    QLabel *stateLabel;

    void RecordClick();
    void StopClick();
    void PlayClick();
    void SaveClick();
    // Saves what has been recorded to `path`; raises on a file error.
    void saveTo(const QString &path);

    // The recorded samples (16-bit little-endian mono at 8000/s).
    const QByteArray &recording() const { return m_pcm; }
    void setRecordingForTesting(const QByteArray &pcm);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void stopAll();
    void updateButtons();
    void collect();

    QByteArray m_pcm;
    std::unique_ptr<line::detail::InputBackend> m_microphone;
    std::unique_ptr<line::detail::OutputBackend> m_speaker;
    // Counts playbacks, so that the end of one already stopped cannot stop the next.
    unsigned m_playback = 0;
};

} // namespace tollvane::app
