#include "app/GreetingRecorder.h"

#include "app/GreetingWave.h"
#include "line/service/WaveBackends.h"
#include "platform/ErrorReport.h"
#include "platform/ui/FileDialogs.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace tollvane::app {
namespace {
using line::WaveFormat;
using line::WaveResult;

WaveFormat lineFormat()
{
    return WaveFormat::pcm(kGreetingRate, kGreetingBits, kGreetingChannels);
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
    std::unique_ptr<line::detail::InputBackend> microphone;
    const WaveResult opened = line::detail::makeSoundCardInput(lineFormat(), &microphone);
    if (opened == WaveResult::NoInputDevice) {
        QMessageBox::warning(this, QStringLiteral("提示："),
                             QStringLiteral("没有找到麦克风，无法录音。请接上麦克风后再试。"));
        return;
    }
    if (opened != WaveResult::Ok) {
        QMessageBox::warning(this, QStringLiteral("提示："),
                             QStringLiteral("麦克风“%1”不支持 8000 Hz、16 位、单声道录音。")
                                 .arg(line::detail::soundCardInputName()));
        return;
    }
    m_pcm.clear();
    m_microphone = std::move(microphone);
    m_microphone->readable = [this] { guarded([this] { collect(); }); };
    m_microphone->start();
    stateLabel->setText(QStringLiteral("正在录音……"));
    updateButtons();
}

void GreetingRecorder::collect()
{
    if (!m_microphone)
        return;
    std::int16_t chunk[4096];
    while (const std::size_t n = m_microphone->read(chunk, std::size(chunk))) {
        const qsizetype at = m_pcm.size();
        m_pcm.resize(at + static_cast<qsizetype>(n * sizeof(std::int16_t)));
        std::memcpy(m_pcm.data() + at, chunk, n * sizeof(std::int16_t));
    }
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
    std::unique_ptr<line::detail::OutputBackend> speaker;
    if (line::detail::makeSoundCardOutput(lineFormat(), &speaker) != WaveResult::Ok) {
        QMessageBox::warning(this, QStringLiteral("提示："), QStringLiteral("没有找到声卡，无法播放。"));
        return;
    }
    // The card plays in a format of its own choosing; the greeting is converted to it.
    const WaveFormat card = speaker->format();
    std::vector<std::int16_t> samples =
        line::PcmConverter(lineFormat(), card.samplesPerSec, card.channels).convert(m_pcm);
    m_speaker = std::move(speaker);
    const unsigned playback = ++m_playback;
    // Played to the end, or the card went away: either way the playback is over. Posted,
    // because the speaker reports it from inside its own work and must not be destroyed
    // there.
    m_speaker->blockFinished = [this, playback](bool) {
        QMetaObject::invokeMethod(
            this,
            [this, playback] {
                if (m_speaker && playback == m_playback)
                    guarded([this] { StopClick(); });
            },
            Qt::QueuedConnection);
    };
    m_speaker->queue(std::move(samples));
    stateLabel->setText(QStringLiteral("正在播放……"));
    updateButtons();
}

void GreetingRecorder::SaveClick()
{
    stopAll();
    QFileDialog dialog(this, QStringLiteral("保存留言"), QStringLiteral("留言.wav"),
                       QStringLiteral("MODEM语音（*.WAV）(*.wav)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("wav"));
    tollvane::ui::prepareFileDialog(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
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
    if (m_microphone) {
        // Stopping hands over what the card still held; keep it too.
        m_microphone->stop();
        collect();
        m_microphone.reset();
    }
    if (m_speaker) {
        m_speaker->blockFinished = nullptr;
        m_speaker->reset();
        m_speaker.reset();
    }
}

void GreetingRecorder::updateButtons()
{
    const bool busy = m_microphone || m_speaker;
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
