// Recording of the call's audio: one-second blocks, one queued on the input while the
// other is written to the recording file and analysed; the recording is held in its
// file until SaveWaveFile.
#include "line/voice/TApdTapiDevice.h"

#include "line/voice/RecordingRecovery.h"
#include "line/voice/WaveErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace tollvane::line {

namespace {
// A block shorter than this many bytes below the block size ends the recording: it was
// handed back early (StopWaveRecord, CancelCall, a call that is gone).
constexpr int kShortBlockSlack = 20;

// What the error report adds beneath "MMIO Write Error".
QString lostRecordingDetail(int writeError, QChar kind, const QString &where)
{
    QString why = writeError == ENOSPC || writeError == EDQUOT
                      ? QStringLiteral("The disk is full.")
                      : QStringLiteral("The recording could not be written: %1.").arg(qt_error_string(writeError));
    const QString what = kind == QLatin1Char('H') ? QStringLiteral("conversation") : QStringLiteral("message");
    // Shown as the user finds it: relative to the home folder, which is the current one.
    const QString shown = QDir::current().relativeFilePath(where);
    if (where.isEmpty())
        return why + QStringLiteral(" Nothing of the %1 had been recorded yet.").arg(what);
    if (where.endsWith(QLatin1String(WaveRecordingFile::kUnfinishedSuffix)))
        return why + QStringLiteral(" The %1 recorded so far was left in %2 and is kept at the next start.")
                         .arg(what, shown);
    return why + QStringLiteral(" The %1 recorded so far was kept as %2.").arg(what, shown);
}
} // namespace

void TApdTapiDevice::StartWaveRecord()
{
    GuardHeld([&] { BeginRecording(); });
}

void TApdTapiDevice::BeginRecording()
{
    m_analyzer.reset(IsOutgoing());
    if (CallState() == 0)
        SetLineOpen(true);
    if (WaveState == wsPlaying || WaveState == wsRecording)
        raiseWave(apd::ecTapiWaveDeviceInUse);
    if (WaveState == wsRecordingReady)
        KeepHeldRecording(); // a held recording nobody saved is not overwritten
    const int inputId = LineWaveId(QStringLiteral("wave/in"));

    const WaveFormat format =
        WaveFormat::pcm(m_format.samplesPerSec, m_format.bitsPerSample, m_format.channels);
    const int generation = ++m_recGeneration;
    std::unique_ptr<WaveInput> in;
    if (WaveResult r = WaveInput::open(inputId, format, MessageWindow(),
                                       Callback(&TApdTapiDevice::OnRecordNotice, generation), &in);
        r != WaveResult::Ok)
        raiseWave(0, waveErrorText(r));
    m_recIn = std::move(in);
    try {
        if (m_soundCardMonitor)
            OpenMonitor();
        for (WaveBuffer &b : m_recBuffers) {
            b.data = QByteArray(RecordBlockSize(), '\0');
            b.bytesRecorded = 0;
        }
        m_samples.assign(m_format.samplesPerSec * m_format.channels, 0);
        m_recCurrent = 0;
        m_recTotal = 0;
        m_recLastBlock = 0;
        m_recStopping = false;
        QueueRecordBuffer(0);
        m_recFile.create(RecordingFolder, m_format, static_cast<std::uint32_t>(RecordBlockSize()),
                         KeepUnsavedAs);
        if (WaveResult r = m_recIn->start(); r != WaveResult::Ok)
            raiseWave(0, waveErrorText(r));
    } catch (...) {
        // The input closed here never recorded: its notices are no recording's.
        m_recNeverStarted.insert(generation);
        ReleaseRecording();
        m_recFile.discard();
        m_recFile.forget();
        throw;
    }
    WaveState = wsRecording;
}

void TApdTapiDevice::QueueRecordBuffer(int index)
{
    WaveBuffer &b = m_recBuffers[index];
    WaveResult r = m_recIn->prepare(&b);
    if (r == WaveResult::Ok)
        r = m_recIn->addBuffer(&b);
    if (r != WaveResult::Ok) {
        m_recIn->unprepare(&b);
        raiseWave(0, waveErrorText(r));
    }
    m_recCurrent = index;
}

void TApdTapiDevice::StopWaveRecord()
{
    if (WaveState != wsRecording || !m_recIn)
        return;
    // The block being filled comes back with what it holds and ends the recording. When
    // the input ran ahead and that block had already come back full, the next one back
    // ends it all the same: a stopped input fills nothing more, so waiting for a short
    // block would keep the recording open for ever.
    m_recStopping = true;
    WaveResult r = m_recIn->stop();
    if (r == WaveResult::Ok)
        r = m_recIn->reset();
    if (r != WaveResult::Ok)
        raiseWave(0, waveErrorText(r));
}

void TApdTapiDevice::OnRecordNotice(int generation, const WaveNotice &notice)
{
    // An owner answers RecordClosed as the end of a recording (the answering side hangs
    // up then): an input that was opened and closed again by a start that failed must
    // not report one.
    if (m_recNeverStarted.count(generation)) {
        if (notice.kind == WaveNoticeKind::Closed)
            m_recNeverStarted.erase(generation);
        return;
    }
    switch (notice.kind) {
    case WaveNoticeKind::Opened:
        Notify(RecordOpened);
        return;
    case WaveNoticeKind::Closed:
        Notify(RecordClosed);
        return;
    case WaveNoticeKind::Done:
        break;
    }
    if (generation != m_recGeneration || !m_recIn || WaveState != wsRecording)
        return; // a block of a recording that has already ended
    try {
        HandleRecordBlock(notice.buffer, notice.bytes);
    } catch (const ETapiWaveFail &e) {
        if (WaveState != wsRecording)
            throw;
        const int writeError = m_recFile.writeError();
        const QString kept = AbandonRecording();
        if (writeError == 0)
            throw;
        // The table's "MMIO Write Error" alone leaves the user guessing whether the
        // caller's words are lost: say why the write failed and where they are.
        throw ETapiWaveFail(e.code(), e.message(), lostRecordingDetail(writeError, KeepUnsavedAs.kind, kept));
    } catch (...) {
        if (WaveState == wsRecording)
            AbandonRecording();
        throw;
    }
}

void TApdTapiDevice::HandleRecordBlock(WaveBuffer *buffer, qint64 bytes)
{
    m_recLastBlock = bytes;
    m_recTotal += bytes;
    const qint64 limit = static_cast<qint64>(m_format.avgBytesPerSec()) * MaxMessageLength;
    if (m_recTotal >= limit || bytes < RecordBlockSize() - kShortBlockSlack || m_recStopping) {
        WriteRecordBlock(*buffer, bytes);
        ++m_recGeneration; // nothing more of this input is a block of the recording
        m_recIn->reset();
        m_recIn->close(); // its closed notice reports RecordClosed
        for (WaveBuffer &b : m_recBuffers)
            m_recIn->unprepare(&b);
        m_recFile.close();
        WaveState = wsRecordingReady;
        ReleaseRecording();
        Notify(RecordDataReady);
        return;
    }
    WriteRecordBlock(*buffer, bytes);
    const int written = m_recCurrent;
    m_recIn->unprepare(buffer);
    QueueRecordBuffer(1 - written);
    if (AnalysisEnabled)
        Analyse(m_recBuffers[written], bytes);
}

void TApdTapiDevice::WriteRecordBlock(const WaveBuffer &buffer, qint64 bytes)
{
    if (m_monitor) {
        auto copy = std::make_unique<WaveBuffer>();
        copy->data = buffer.data.left(bytes);
        WaveResult r = m_monitor->prepare(copy.get());
        if (r == WaveResult::Ok)
            r = m_monitor->write(copy.get());
        if (r != WaveResult::Ok)
            raiseWave(0, waveErrorText(r));
        m_monitorBuffers.push_back(std::move(copy));
    }
    m_recFile.append(buffer.data.constData(), bytes);
}

void TApdTapiDevice::Analyse(const WaveBuffer &buffer, qint64 bytes)
{
    // The analysis clears the unrecorded tail of its block: it works on a copy so that
    // the record buffer is left as the input filled it.
    std::memcpy(m_samples.data(), buffer.data.constData(),
                std::min<std::size_t>(m_samples.size() * 2, static_cast<std::size_t>(buffer.data.size())));
    m_analyzer.analyzeBlock(m_samples, static_cast<int>(bytes));
}

void TApdTapiDevice::ReleaseRecording()
{
    if (m_recIn) {
        m_recIn->reset();
        m_recIn->close();
        for (WaveBuffer &b : m_recBuffers)
            m_recIn->unprepare(&b);
        m_recIn.reset();
    }
    for (WaveBuffer &b : m_recBuffers)
        b.data = QByteArray();
    CloseMonitor();
}

QString TApdTapiDevice::AbandonRecording()
{
    ++m_recGeneration;
    ReleaseRecording();
    try {
        if (m_recFile.isOpen())
            m_recFile.close();
    } catch (const EAPDException &) {
        // the recovery below mends what it can
    }
    QString where;
    if (const QString part = m_recFile.path(); !part.isEmpty()) {
        where = RecoverRecording(part);
        if (where.isEmpty() && QFileInfo::exists(part))
            where = part;
    }
    m_recFile.forget();
    WaveState = wsIdle;
    return where;
}

void TApdTapiDevice::SaveWaveFile(const QString &FileName, bool Overwrite)
{
    if (WaveState == wsRecording)
        raiseWave(apd::ecTapiWaveDeviceInUse);
    if (WaveState != wsRecordingReady)
        raiseWave(apd::ecTapiWaveNoData);
    GuardHeld([&] {
        if (!Overwrite && QFileInfo::exists(FileName))
            raiseWave(apd::ecTapiWaveFileExists);
        const std::filesystem::path from = QFile::encodeName(m_recFile.path()).toStdString();
        const std::filesystem::path to = QFile::encodeName(FileName).toStdString();
        std::error_code ec;
        std::filesystem::rename(from, to, ec); // replaces an existing file in one step
        if (ec) {
            // Another file system: copy beside the target, then replace it.
            const std::filesystem::path part = to.string() + ".part";
            if (!std::filesystem::copy_file(from, part, std::filesystem::copy_options::overwrite_existing,
                                            ec) ||
                (std::filesystem::rename(part, to, ec), ec)) {
                std::filesystem::remove(part, ec);
                raiseWave(0, kWaveFileError);
            }
            std::filesystem::remove(from, ec);
        }
        m_recFile.forget();
        WaveState = wsIdle;
    });
}

void TApdTapiDevice::SetSoundCardMonitor(bool Value)
{
    m_soundCardMonitor = Value;
    if (WaveState != wsRecording)
        return; // takes effect at the next recording
    if (Value)
        OpenMonitor();
    else
        CloseMonitor();
}

void TApdTapiDevice::OpenMonitor()
{
    if (m_monitor)
        return;
    const WaveFormat format =
        WaveFormat::pcm(m_format.samplesPerSec, m_format.bitsPerSample, m_format.channels);
    const WaveResult r =
        WaveOutput::open(kWaveMapper, format, MessageWindow(),
                         Callback(&TApdTapiDevice::OnMonitorNotice, ++m_monitorGeneration), &m_monitor);
    if (r == WaveResult::NoOutputDevice)
        return; // no sound card: nothing to listen on
    if (r != WaveResult::Ok)
        raiseWave(0, waveErrorText(r));
}

void TApdTapiDevice::CloseMonitor()
{
    if (!m_monitor)
        return;
    ++m_monitorGeneration;
    m_monitor->reset();
    for (auto &b : m_monitorBuffers)
        m_monitor->unprepare(b.get());
    m_monitor->close();
    m_monitor.reset();
    m_monitorBuffers.clear();
}

void TApdTapiDevice::OnMonitorNotice(int generation, const WaveNotice &notice)
{
    if (notice.kind != WaveNoticeKind::Done || generation != m_monitorGeneration || !m_monitor)
        return;
    for (auto it = m_monitorBuffers.begin(); it != m_monitorBuffers.end(); ++it) {
        if (it->get() == notice.buffer) {
            m_monitor->unprepare(it->get());
            m_monitorBuffers.erase(it);
            return;
        }
    }
}

} // namespace tollvane::line
