#include "app/GreetingRecorder.h"

#include "app/GreetingWave.h"
#include "platform/ErrorReport.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaDevices>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace tollvane::app {
namespace {
QAudioFormat lineFormat()
{
    QAudioFormat format;
    format.setSampleRate(kGreetingRate);
    format.setChannelCount(kGreetingChannels);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

QString seconds(const QByteArray &pcm)
{
    return QString::number(static_cast<double>(pcm.size()) / (kGreetingRate * 2), 'f', 1);
}
} // namespace

GreetingRecorder::GreetingRecorder(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("greetingfrm"));
    setWindowTitle(QStringLiteral("制作留言"));

    stateLabel = new QLabel(QStringLiteral("按“录音”开始对着麦克风录制留言。"), this);
    recordButton = new QPushButton(QStringLiteral("录音"), this);
    stopButton = new QPushButton(QStringLiteral("停止"), this);
    playButton = new QPushButton(QStringLiteral("播放"), this);
    saveButton = new QPushButton(QStringLiteral("保存"), this);
    closeButton = new QPushButton(QStringLiteral("关闭"), this);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {recordButton, stopButton, playButton, saveButton, closeButton})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(stateLabel);
    layout->addLayout(buttons);

    connect(recordButton, &QPushButton::clicked, this, [this] { guarded([this] { RecordClick(); }); });
    connect(stopButton, &QPushButton::clicked, this, [this] { guarded([this] { StopClick(); }); });
    connect(playButton, &QPushButton::clicked, this, [this] { guarded([this] { PlayClick(); }); });
    connect(saveButton, &QPushButton::clicked, this, [this] { guarded([this] { SaveClick(); }); });
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    updateButtons();
}

GreetingRecorder::~GreetingRecorder()
{
    stopAll();
}

void GreetingRecorder::RecordClick()
{
    stopAll();
    const QAudioDevice microphone = QMediaDevices::defaultAudioInput();
    if (microphone.isNull()) {
        QMessageBox::warning(this, QStringLiteral("提示："),
                             QStringLiteral("没有找到麦克风，无法录音。请接上麦克风后再试。"));
        return;
    }
    if (!microphone.isFormatSupported(lineFormat())) {
        QMessageBox::warning(
            this, QStringLiteral("提示："),
            QStringLiteral("麦克风“%1”不支持 8000 Hz、16 位、单声道录音。").arg(microphone.description()));
        return;
    }
    m_pcm.clear();
    m_recordBuffer.setBuffer(&m_pcm);
    m_recordBuffer.open(QIODevice::WriteOnly);
    m_source = new QAudioSource(microphone, lineFormat(), this);
    m_source->start(&m_recordBuffer);
    stateLabel->setText(QStringLiteral("正在录音……"));
    updateButtons();
}

void GreetingRecorder::StopClick()
{
    stopAll();
    stateLabel->setText(QStringLiteral("已录制 %1 秒。").arg(seconds(m_pcm)));
    updateButtons();
}

void GreetingRecorder::PlayClick()
{
    stopAll();
    const QAudioDevice speaker = QMediaDevices::defaultAudioOutput();
    if (speaker.isNull()) {
        QMessageBox::warning(this, QStringLiteral("提示："), QStringLiteral("没有找到声卡，无法播放。"));
        return;
    }
    m_playBuffer.close();
    m_playBuffer.setData(m_pcm);
    m_playBuffer.open(QIODevice::ReadOnly);
    m_sink = new QAudioSink(speaker, lineFormat(), this);
    connect(m_sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::IdleState)
            guarded([this] { StopClick(); });
    });
    m_sink->start(&m_playBuffer);
    stateLabel->setText(QStringLiteral("正在播放……"));
    updateButtons();
}

void GreetingRecorder::SaveClick()
{
    stopAll();
    const QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("保存留言"), QStringLiteral("留言.wav"),
                                     QStringLiteral("MODEM语音（*.WAV）(*.wav)"));
    if (path.isEmpty())
        return;
    saveTo(path);
    stateLabel->setText(QStringLiteral("留言已保存到 %1，可在“参数设置”中选作播放语音。").arg(path));
}

void GreetingRecorder::saveTo(const QString &path)
{
    writeGreetingWave(path, m_pcm);
}

void GreetingRecorder::setRecordingForTesting(const QByteArray &pcm)
{
    m_pcm = pcm;
    updateButtons();
}

void GreetingRecorder::stopAll()
{
    if (m_source) {
        m_source->stop();
        delete m_source;
        m_source = nullptr;
        m_recordBuffer.close();
    }
    if (m_sink) {
        QAudioSink *sink = m_sink;
        m_sink = nullptr;
        sink->stop();
        sink->deleteLater();
        m_playBuffer.close();
    }
}

void GreetingRecorder::updateButtons()
{
    const bool busy = m_source || m_sink;
    recordButton->setEnabled(!busy);
    stopButton->setEnabled(busy);
    playButton->setEnabled(!busy && !m_pcm.isEmpty());
    saveButton->setEnabled(!busy && !m_pcm.isEmpty());
}

void GreetingRecorder::closeEvent(QCloseEvent *event)
{
    stopAll();
    updateButtons();
    QDialog::closeEvent(event);
}

} // namespace tollvane::app
