#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QDialog>

class QAudioSink;
class QAudioSource;
class QLabel;
class QPushButton;

// "制作留言": records a greeting from the default microphone in the line's voice
// format (8000/s, 16 bits, mono), plays it back on the sound card and saves it as a
// wave file that the settings window can choose as the greeting.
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

    QByteArray m_pcm;
    QBuffer m_recordBuffer;
    QBuffer m_playBuffer;
    QAudioSource *m_source = nullptr;
    QAudioSink *m_sink = nullptr;
};

} // namespace tollvane::app
