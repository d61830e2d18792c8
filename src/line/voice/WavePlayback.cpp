// Playback of a wave file into the call (or on the sound card): three-second blocks,
// one queued on the output and the next one read ahead.
#include "line/voice/TApdTapiDevice.h"

#include "line/voice/WaveErrors.h"
#include "platform/Riff.h"

#include <QFileInfo>
#include <QtEndian>

namespace tollvane::line {

namespace {

WaveFormat parseFormat(const QByteArray &fmt)
{
    if (fmt.size() < 16)
        raiseWave(apd::ecTapiWaveReadError);
    const auto *b = reinterpret_cast<const uchar *>(fmt.constData());
    WaveFormat f;
    f.formatTag = qFromLittleEndian<quint16>(b);
    f.channels = qFromLittleEndian<quint16>(b + 2);
    f.samplesPerSec = qFromLittleEndian<quint32>(b + 4);
    f.avgBytesPerSec = qFromLittleEndian<quint32>(b + 8);
    f.blockAlign = qFromLittleEndian<quint16>(b + 12);
    f.bitsPerSample = qFromLittleEndian<quint16>(b + 14);
    return f;
}

} // namespace

void TApdTapiDevice::PlayWaveFile(const QString &FileName)
{
    GuardHeld([&] { StartPlayback(FileName); });
}

void TApdTapiDevice::StartPlayback(const QString &FileName)
{
    if (WaveState == wsRecording)
        raiseWave(apd::ecTapiWaveDeviceInUse);
    if (WaveState == wsPlaying) {
        if (!InterruptPlayback)
            return;
        // The old output is closed at once; its last notices (done, closed) follow
        // through the event loop and are reported then.
        StopWaveFile();
    }
    if (!QFileInfo(FileName).isFile())
        raiseWave(apd::ecFileNotFound);
    const int outputId = PlayToSoundCard ? kWaveMapper : LineWaveId(QStringLiteral("wave/out"));

    auto file = std::make_unique<RiffFile>(FileName, RiffFile::Mode::Read);
    WaveFormat format;
    qint64 dataSize = 0;
    try {
        file->descendForm(riff::kRiff, FourCC("WAVE"));
        file->descend(FourCC("fmt "));
    } catch (const RiffError &) {
        raiseWave(0, kWaveFileError);
    }
    ClosePlayback(); // any old play buffers
    try {
        format = parseFormat(file->readAll());
        file->ascend();
    } catch (const RiffError &) {
        raiseWave(apd::ecTapiWaveReadError);
    }
    if (WaveResult r = WaveOutput::query(outputId, format); r != WaveResult::Ok)
        raiseWave(0, waveErrorText(r));
    try {
        dataSize = file->descend(FourCC("data")).size;
    } catch (const RiffError &) {
        raiseWave(0, kWaveFileError);
    }

    const int generation = ++m_playGeneration;
    std::unique_ptr<WaveOutput> out;
    const WaveResult opened = WaveOutput::open(outputId, format, MessageWindow(),
                                               Callback(&TApdTapiDevice::OnPlayNotice, generation), &out);
    if (opened == WaveResult::NoOutputDevice)
        return; // no device to play on: nothing to do, and no error
    if (opened != WaveResult::Ok)
        raiseWave(0, waveErrorText(opened));
    m_playOut = std::move(out);
    m_playFile = std::move(file);
    m_playDataSize = dataSize;
    m_playPosition = 0;
    try {
        ReadPlayBlock(0);
        WritePlayBlock(0);
    } catch (...) {
        ClosePlayback();
        throw;
    }
    WaveState = wsPlaying;
}

void TApdTapiDevice::ReadPlayBlock(int index)
{
    WaveBuffer &b = m_playBuffers[index];
    const qint64 length = std::min<qint64>(PlayBlockSize(), m_playDataSize - m_playPosition);
    b.data.resize(length);
    qint64 got = 0;
    try {
        while (got < length) {
            const qint64 n = m_playFile->read(b.data.data() + got, length - got);
            if (n <= 0)
                break;
            got += n;
        }
    } catch (const RiffError &) {
        got = -1;
    }
    if (got != length)
        raiseWave(apd::ecTapiWaveReadError);
    m_playNext = index;
}

void TApdTapiDevice::WritePlayBlock(int index)
{
    WaveBuffer &b = m_playBuffers[index];
    WaveResult r = m_playOut->prepare(&b);
    if (r == WaveResult::Ok)
        r = m_playOut->write(&b);
    if (r != WaveResult::Ok) {
        m_playOut->unprepare(&b);
        ClosePlayback();
        WaveState = wsIdle;
        raiseWave(0, waveErrorText(r));
    }
    m_playPosition += b.data.size();
    if (m_playPosition >= m_playDataSize)
        m_playPosition = -1;
    else
        ReadPlayBlock(1 - index);
}

void TApdTapiDevice::OnPlayNotice(int generation, const WaveNotice &notice)
{
    switch (notice.kind) {
    case WaveNoticeKind::Opened:
        Notify(PlayOpened);
        return;
    case WaveNoticeKind::Closed:
        if (!m_playOut && WaveState == wsPlaying)
            WaveState = wsIdle;
        Notify(PlayClosed);
        return;
    case WaveNoticeKind::Done:
        break;
    }
    if (generation != m_playGeneration || !m_playOut) {
        Notify(PlayDone); // a block handed back after StopWaveFile
        return;
    }
    m_playOut->unprepare(notice.buffer);
    if (m_playPosition == -1) {
        ClosePlayback();
        WaveState = wsIdle;
        Notify(PlayDone);
        return;
    }
    try {
        WritePlayBlock(m_playNext);
    } catch (...) {
        ClosePlayback();
        WaveState = wsIdle;
        throw;
    }
}

void TApdTapiDevice::StopWaveFile()
{
    if (!m_playOut)
        return;
    m_playPosition = -1;
    ++m_playGeneration; // what the old output still reports is not this playback's
    ClosePlayback();
    WaveState = wsIdle;
}

void TApdTapiDevice::ClosePlayback()
{
    if (m_playOut) {
        m_playOut->reset();
        for (WaveBuffer &b : m_playBuffers)
            m_playOut->unprepare(&b);
        m_playOut->close();
        m_playOut.reset();
    }
    m_playFile.reset();
    for (WaveBuffer &b : m_playBuffers)
        b.data = QByteArray();
}

} // namespace tollvane::line
