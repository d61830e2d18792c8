#include "ServiceFixture.h"

#include "line/service/WaveDevice.h"
#include "platform/MessagePump.h"

#include <QAudioDevice>
#include <QElapsedTimer>
#include <QMediaDevices>

#include <cmath>
#include <cstring>

namespace tollvane::line::testing {
namespace {

// Collects the notices of one device, as the owner would see them.
struct Notices {
    QObject context;
    std::vector<WaveNotice> got;
    bool insideCall = false; // set by the test around a device call
    bool calledInside = false;

    WaveCallback callback()
    {
        return [this](const WaveNotice &n) {
            if (insideCall)
                calledInside = true;
            got.push_back(n);
        };
    }
    std::vector<WaveNoticeKind> kinds() const
    {
        std::vector<WaveNoticeKind> k;
        for (const WaveNotice &n : got)
            k.push_back(n.kind);
        return k;
    }
};

using K = WaveNoticeKind;

QByteArray bytesOf(const std::vector<std::int16_t> &samples)
{
    return QByteArray(reinterpret_cast<const char *>(samples.data()),
                      static_cast<qsizetype>(samples.size() * 2));
}

std::vector<std::int16_t> samplesOf(const QByteArray &bytes, qsizetype count)
{
    std::vector<std::int16_t> s(static_cast<std::size_t>(count / 2));
    std::memcpy(s.data(), bytes.constData(), s.size() * 2);
    return s;
}

std::vector<std::int16_t> ramp(int n, int step = 1, int from = 0)
{
    std::vector<std::int16_t> r(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        r[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(from + i * step);
    return r;
}

class WaveDeviceTest : public ServiceFixture {
protected:
    void SetUp() override
    {
        ServiceFixture::SetUp();
        openLine();
        providerCall = scripted->offerCall();
        call = take().at(0).device;
        ASSERT_EQ(service().getId(call, QStringLiteral("wave/out"), &waveId), 0);
    }

    WaveBuffer prepared(WaveOutput &out, QByteArray data)
    {
        WaveBuffer b;
        b.data = std::move(data);
        EXPECT_EQ(out.prepare(&b), WaveResult::Ok);
        return b;
    }

    ProviderCallId providerCall = 0;
    CallHandle call = 0;
    std::int32_t waveId = 0;
};

TEST_F(WaveDeviceTest, OutputBlockIsDoneOnlyWhenItsLastFrameIsSent)
{
    scripted->setAutoSend(false);
    Notices n;
    std::unique_ptr<WaveOutput> out;
    ASSERT_EQ(WaveOutput::open(waveId, WaveFormat::line(), &n.context, n.callback(), &out), WaveResult::Ok);
    const auto samples = ramp(100 * kFrameSamples, 3, -20000);
    WaveBuffer block = prepared(*out, bytesOf(samples));
    ASSERT_EQ(out->write(&block), WaveResult::Ok);
    EXPECT_LE(scripted->audio(providerCall)->toLine.size(), 16u)
        << "output runs ahead of the line by a short lead only";
    settle();
    EXPECT_EQ(n.kinds(), (std::vector<K>{K::Opened}));

    // The provider sends all but the last frame: the block is still playing.
    int sent = 0;
    while (sent < 99)
        sent += scripted->sendQueued(providerCall, 99 - sent), settle();
    EXPECT_EQ(n.kinds(), (std::vector<K>{K::Opened}));
    EXPECT_TRUE(block.queued);
    EXPECT_EQ(out->close(), WaveResult::StillPlaying);
    EXPECT_EQ(out->unprepare(&block), WaveResult::StillPlaying);

    scripted->sendQueued(providerCall, 1);
    settle();
    ASSERT_EQ(n.kinds(), (std::vector<K>{K::Opened, K::Done}));
    EXPECT_EQ(n.got[1].buffer, &block);
    EXPECT_EQ(n.got[1].bytes, block.data.size());
    EXPECT_TRUE(block.done);
    EXPECT_EQ(scripted->sentAudio(providerCall), samples);

    EXPECT_EQ(out->unprepare(&block), WaveResult::Ok);
    ASSERT_EQ(out->close(), WaveResult::Ok);
    EXPECT_EQ(out->write(&block), WaveResult::InvalidHandle);
    settle();
    EXPECT_EQ(n.kinds(), (std::vector<K>{K::Opened, K::Done, K::Closed}));
}

TEST_F(WaveDeviceTest, OutputNoticesNeverRunInsideTheCall)
{
    // The scripted provider takes frames at once, so the block is played before write() returns.
    Notices n;
    std::unique_ptr<WaveOutput> out;
    n.insideCall = true;
    ASSERT_EQ(WaveOutput::open(waveId, WaveFormat::line(), &n.context, n.callback(), &out), WaveResult::Ok);
    WaveBuffer first = prepared(*out, bytesOf(ramp(500)));
    WaveBuffer second = prepared(*out, bytesOf(ramp(160, 2)));
    ASSERT_EQ(out->write(&first), WaveResult::Ok);
    ASSERT_EQ(out->write(&second), WaveResult::Ok);
    n.insideCall = false;
    EXPECT_TRUE(n.got.empty());
    settle();
    ASSERT_EQ(n.kinds(), (std::vector<K>{K::Opened, K::Done, K::Done}));
    EXPECT_EQ(n.got[1].buffer, &first);
    EXPECT_EQ(n.got[2].buffer, &second);
    EXPECT_FALSE(n.calledInside);
    // A block that does not fill its last frame hands its tail to the next block, so
    // the audio runs on without a gap; only the whole frames are sent.
    auto expected = ramp(500);
    const auto tail = ramp(160, 2);
    expected.insert(expected.end(), tail.begin(), tail.end());
    expected.resize(4 * kFrameSamples);
    EXPECT_EQ(scripted->sentAudio(providerCall), expected);
}

TEST_F(WaveDeviceTest, OutputResetHandsBackQueuedBlocksUnplayed)
{
    scripted->setAutoSend(false);
    Notices n;
    std::unique_ptr<WaveOutput> out;
    ASSERT_EQ(WaveOutput::open(waveId, WaveFormat::line(), &n.context, n.callback(), &out), WaveResult::Ok);
    WaveBuffer a = prepared(*out, bytesOf(ramp(8000)));
    WaveBuffer b = prepared(*out, bytesOf(ramp(8000)));
    WaveBuffer raw;
    raw.data = bytesOf(ramp(10));
    EXPECT_EQ(out->write(&raw), WaveResult::Unprepared);
    ASSERT_EQ(out->write(&a), WaveResult::Ok);
    EXPECT_EQ(out->write(&a), WaveResult::InvalidParameter) << "a queued buffer cannot be queued twice";
    ASSERT_EQ(out->write(&b), WaveResult::Ok);
    ASSERT_EQ(out->reset(), WaveResult::Ok);
    EXPECT_EQ(out->close(), WaveResult::Ok);
    settle();
    ASSERT_EQ(n.kinds(), (std::vector<K>{K::Opened, K::Done, K::Done, K::Closed}));
    EXPECT_EQ(n.got[1].buffer, &a);
    EXPECT_EQ(n.got[1].bytes, 0);
    EXPECT_EQ(n.got[2].buffer, &b);
    // Nothing more is pushed after the reset: only the lead already queued remains.
    EXPECT_LE(scripted->sendQueued(providerCall), 16);
    EXPECT_EQ(scripted->audio(providerCall)->toLine.size(), 0u);
}

TEST_F(WaveDeviceTest, OutputConvertsOtherFormatsToTheLine)
{
    // 16 kHz mono ramp: every other sample survives.
    Notices n;
    std::unique_ptr<WaveOutput> out;
    ASSERT_EQ(WaveOutput::open(waveId, WaveFormat::pcm(16000, 16, 1), &n.context, n.callback(), &out),
              WaveResult::Ok);
    EXPECT_EQ(out->deviceFormat(), WaveFormat::line());
    WaveBuffer block = prepared(*out, bytesOf(ramp(3200, 4)));
    ASSERT_EQ(out->write(&block), WaveResult::Ok);
    settle();
    ASSERT_EQ(n.kinds(), (std::vector<K>{K::Opened, K::Done}));
    const auto sent = scripted->sentAudio(providerCall);
    ASSERT_EQ(sent.size(), 1600u);
    for (std::size_t i = 0; i + 1 < sent.size(); ++i)
        ASSERT_EQ(sent[i], static_cast<std::int16_t>(8 * i)) << i;
}

TEST_F(WaveDeviceTest, RefusesWhatItCannotOpen)
{
    Notices n;
    std::unique_ptr<WaveOutput> out;
    std::unique_ptr<WaveInput> in;
    struct Case {
        const char *what;
        int id;
        WaveFormat format;
        WaveResult expected;
    };
    WaveFormat adpcm = WaveFormat::line();
    adpcm.formatTag = 2;
    WaveFormat badAlign = WaveFormat::pcm(8000, 16, 2);
    badAlign.blockAlign = 2;
    const Case outputs[] = {
        {"id 0", 0, WaveFormat::line(), WaveResult::BadDeviceId},
        {"id -3", -3, WaveFormat::line(), WaveResult::BadDeviceId},
        {"no such call", 9999, WaveFormat::line(), WaveResult::BadDeviceId},
        {"not PCM", waveId, adpcm, WaveResult::BadFormat},
        {"24 bits", waveId, WaveFormat::pcm(8000, 24, 1), WaveResult::BadFormat},
        {"inconsistent alignment", waveId, badAlign, WaveResult::BadFormat},
        {"8-bit stereo 22050", waveId, WaveFormat::pcm(22050, 8, 2), WaveResult::Ok},
    };
    for (const Case &c : outputs) {
        EXPECT_EQ(WaveOutput::query(c.id, c.format), c.expected) << c.what;
        EXPECT_EQ(WaveOutput::open(c.id, c.format, &n.context, n.callback(), &out), c.expected) << c.what;
        out.reset();
    }
    const Case inputs[] = {
        {"line at 16 kHz", waveId, WaveFormat::pcm(16000, 16, 1), WaveResult::BadFormat},
        {"line 8-bit", waveId, WaveFormat::pcm(8000, 8, 1), WaveResult::BadFormat},
        {"no such call", 9999, WaveFormat::line(), WaveResult::BadDeviceId},
        {"line format", waveId, WaveFormat::line(), WaveResult::Ok},
    };
    for (const Case &c : inputs) {
        EXPECT_EQ(WaveInput::query(c.id, c.format), c.expected) << c.what;
        EXPECT_EQ(WaveInput::open(c.id, c.format, &n.context, n.callback(), &in), c.expected) << c.what;
        in.reset();
    }

    // One output and one input per call.
    std::unique_ptr<WaveOutput> second;
    ASSERT_EQ(WaveOutput::open(waveId, WaveFormat::line(), &n.context, n.callback(), &out), WaveResult::Ok);
    EXPECT_EQ(WaveOutput::open(waveId, WaveFormat::line(), &n.context, n.callback(), &second),
              WaveResult::Allocated);
    ASSERT_EQ(WaveInput::open(waveId, WaveFormat::line(), &n.context, n.callback(), &in), WaveResult::Ok);
    out.reset();
    EXPECT_EQ(WaveOutput::open(waveId, WaveFormat::line(), &n.context, n.callback(), &second),
              WaveResult::Ok);
    EXPECT_EQ(WaveOutput::open(waveId, WaveFormat::line(), nullptr, n.callback(), &out),
              WaveResult::InvalidParameter);
}

class WaveInputTest : public WaveDeviceTest {
protected:
    void openInput()
    {
        ASSERT_EQ(WaveInput::open(waveId, WaveFormat::line(), &n.context, n.callback(), &in), WaveResult::Ok);
        for (WaveBuffer *b : {&first, &second}) {
            b->data = QByteArray(16000, '\x55');
            ASSERT_EQ(in->prepare(b), WaveResult::Ok);
        }
    }

    Notices n;
    std::unique_ptr<WaveInput> in;
    WaveBuffer first, second;
};

TEST_F(WaveInputTest, BufferComesBackWhenFullWithTheLineAudio)
{
    openInput();
    scripted->pushAudio(providerCall, ramp(10 * kFrameSamples, 7)); // before start: not recorded
    settle();
    ASSERT_EQ(in->addBuffer(&first), WaveResult::Ok);
    ASSERT_EQ(in->addBuffer(&second), WaveResult::Ok);
    ASSERT_EQ(in->start(), WaveResult::Ok);

    const auto audio = ramp(75 * kFrameSamples, 1, -30000);
    scripted->pushAudio(providerCall, {audio.begin(), audio.begin() + 49 * kFrameSamples});
    settle();
    EXPECT_EQ(n.kinds(), (std::vector<K>{K::Opened})) << "49 frames do not fill one second";
    scripted->pushAudio(providerCall, {audio.begin() + 49 * kFrameSamples, audio.end()});
    settle();
    ASSERT_EQ(n.kinds(), (std::vector<K>{K::Opened, K::Done}));
    EXPECT_EQ(n.got[1].buffer, &first);
    EXPECT_EQ(n.got[1].bytes, 16000);
    EXPECT_EQ(first.bytesRecorded, 16000);
    EXPECT_EQ(samplesOf(first.data, 16000), std::vector<std::int16_t>(audio.begin(), audio.begin() + 8000));

    // The second buffer holds the other 25 frames; reset hands it back partly filled.
    ASSERT_EQ(in->reset(), WaveResult::Ok);
    ASSERT_EQ(in->close(), WaveResult::Ok);
    settle();
    ASSERT_EQ(n.kinds(), (std::vector<K>{K::Opened, K::Done, K::Done, K::Closed}));
    EXPECT_EQ(n.got[2].buffer, &second);
    EXPECT_EQ(n.got[2].bytes, 25 * kFrameSamples * 2);
    EXPECT_EQ(samplesOf(second.data, n.got[2].bytes),
              std::vector<std::int16_t>(audio.begin() + 8000, audio.end()));
}

TEST_F(WaveInputTest, StopReturnsOnlyTheBufferBeingFilled)
{
    openInput();
    ASSERT_EQ(in->addBuffer(&first), WaveResult::Ok);
    ASSERT_EQ(in->addBuffer(&second), WaveResult::Ok);
    ASSERT_EQ(in->start(), WaveResult::Ok);
    scripted->pushSilence(providerCall, 3);
    ASSERT_EQ(in->stop(), WaveResult::Ok);
    EXPECT_EQ(in->close(), WaveResult::StillPlaying) << "the empty buffer is still queued";
    settle();
    ASSERT_EQ(n.kinds(), (std::vector<K>{K::Opened, K::Done}));
    EXPECT_EQ(n.got[1].bytes, 3 * kFrameSamples * 2);
    ASSERT_EQ(in->reset(), WaveResult::Ok);
    settle();
    ASSERT_EQ(n.kinds(), (std::vector<K>{K::Opened, K::Done, K::Done}));
    EXPECT_EQ(n.got[2].buffer, &second);
    EXPECT_EQ(n.got[2].bytes, 0);
}

TEST_F(WaveInputTest, AGoneCallHandsBackWhatTheDevicesHold)
{
    openInput();
    ASSERT_EQ(in->addBuffer(&first), WaveResult::Ok);
    ASSERT_EQ(in->start(), WaveResult::Ok);
    Notices outNotices;
    std::unique_ptr<WaveOutput> out;
    scripted->setAutoSend(false);
    ASSERT_EQ(WaveOutput::open(waveId, WaveFormat::line(), &outNotices.context, outNotices.callback(), &out),
              WaveResult::Ok);
    WaveBuffer block = prepared(*out, bytesOf(ramp(8000)));
    ASSERT_EQ(out->write(&block), WaveResult::Ok);
    scripted->pushSilence(providerCall, 10);
    settle();

    scripted->hangUp(providerCall);
    ASSERT_EQ(service().deallocateCall(call), 0);
    settle();
    ASSERT_EQ(n.kinds(), (std::vector<K>{K::Opened, K::Done}));
    EXPECT_EQ(n.got[1].bytes, 10 * kFrameSamples * 2);
    ASSERT_EQ(outNotices.kinds(), (std::vector<K>{K::Opened, K::Done}));
    EXPECT_EQ(outNotices.got[1].bytes, 0);
}

TEST(PcmConverterTest, ConvertsToTheLineFormat)
{
    struct Case {
        const char *what;
        WaveFormat from;
        QByteArray input;
        std::vector<std::int16_t> expected;
    };
    const auto le16 = [](std::initializer_list<int> values) {
        QByteArray b;
        for (int v : values) {
            b.append(static_cast<char>(v & 0xFF));
            b.append(static_cast<char>((v >> 8) & 0xFF));
        }
        return b;
    };
    const Case cases[] = {
        {"16-bit mono 8000 unchanged",
         WaveFormat::line(),
         le16({1, -2, 32767, -32768}),
         {1, -2, 32767, -32768}},
        {"8-bit is unsigned around 128",
         WaveFormat::pcm(8000, 8, 1),
         QByteArray("\x80\xff\x00\x81", 4),
         {0, 32512, -32768, 256}},
        {"stereo is averaged",
         WaveFormat::pcm(8000, 16, 2),
         le16({1000, 3000, -500, -1500, 7, 7}),
         {2000, -1000, 7}},
        {"16 kHz keeps every other sample",
         WaveFormat::pcm(16000, 16, 1),
         le16({0, 10, 20, 30, 40, 50, 60}),
         {0, 20, 40, 60}},
        {"4 kHz interpolates between samples",
         WaveFormat::pcm(4000, 16, 1),
         le16({0, 100, 200, 300}),
         {0, 50, 100, 150, 200, 250, 300}},
        {"8-bit stereo 16 kHz",
         WaveFormat::pcm(16000, 8, 2),
         QByteArray("\x90\x90\xa0\xa0\xb0\xb0\xc0\xc0\xd0\xd0", 10),
         {4096, 12288, 20480}},
    };
    for (const Case &c : cases) {
        PcmConverter converter(c.from, 8000, 1);
        EXPECT_EQ(converter.convert(c.input), c.expected) << c.what;
    }
}

TEST(PcmConverterTest, BlocksJoinIntoOneStream)
{
    // A 11025 Hz ramp converted whole and in odd-sized pieces (splitting samples) gives
    // the same stream, one output sample per 1.378 input samples.
    const WaveFormat from = WaveFormat::pcm(11025, 16, 1);
    QByteArray all;
    for (int i = 0; i < 11025; ++i) {
        const auto v = static_cast<std::int16_t>(i * 2 - 11025);
        all.append(reinterpret_cast<const char *>(&v), 2);
    }
    PcmConverter whole(from, 8000, 1);
    const auto expected = whole.convert(all);
    EXPECT_NEAR(static_cast<double>(expected.size()), 8000.0, 2.0);
    for (std::size_t k = 0; k < expected.size(); k += 997)
        EXPECT_NEAR(expected[k], k * 11025.0 / 8000.0 * 2 - 11025, 1.0) << k;

    PcmConverter pieces(from, 8000, 1);
    std::vector<std::int16_t> joined;
    for (qsizetype at = 0; at < all.size(); at += 333) {
        const auto part = pieces.convert(all.mid(at, 333));
        joined.insert(joined.end(), part.begin(), part.end());
    }
    EXPECT_EQ(joined, expected);
}

TEST(WaveSoundCardTest, OpeningWithoutASoundCardFailsCleanly)
{
    if (!QMediaDevices::audioOutputs().isEmpty())
        GTEST_SKIP() << "this machine has a sound output";
    Notices n;
    std::unique_ptr<WaveOutput> out;
    EXPECT_EQ(WaveOutput::query(kWaveMapper, WaveFormat::line()), WaveResult::NoOutputDevice);
    EXPECT_EQ(WaveOutput::open(kWaveMapper, WaveFormat::pcm(44100, 16, 2), &n.context, n.callback(), &out),
              WaveResult::NoOutputDevice);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(waveErrorText(WaveResult::NoOutputDevice), QStringLiteral("No sound output device"));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(n.got.empty());
}

TEST(WaveNullDeviceTest, PlaysAndRecordsAtThePaceOfRealTime)
{
    Notices n;
    std::unique_ptr<WaveOutput> out;
    std::unique_ptr<WaveInput> in;
    ASSERT_EQ(WaveOutput::open(kNullWaveDevice, WaveFormat::pcm(8000, 8, 1), &n.context, n.callback(), &out),
              WaveResult::Ok);
    ASSERT_EQ(WaveInput::open(kNullWaveDevice, WaveFormat::line(), &n.context, n.callback(), &in),
              WaveResult::Ok);
    WaveBuffer played, recorded;
    played.data = QByteArray(800, '\x80');    // 100 ms
    recorded.data = QByteArray(1600, '\x33'); // 100 ms
    ASSERT_EQ(out->prepare(&played), WaveResult::Ok);
    ASSERT_EQ(in->prepare(&recorded), WaveResult::Ok);
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(out->write(&played), WaveResult::Ok);
    ASSERT_EQ(in->addBuffer(&recorded), WaveResult::Ok);
    ASSERT_EQ(in->start(), WaveResult::Ok);
    ASSERT_TRUE(waitUntil([&] { return n.got.size() >= 4; }, 5000));
    EXPECT_GE(clock.elapsed(), 90) << "a null device does not run ahead of real time";
    EXPECT_EQ(n.got[0].kind, K::Opened);
    EXPECT_EQ(n.got[1].kind, K::Opened);
    EXPECT_EQ(n.got[2].kind, K::Done);
    EXPECT_EQ(n.got[3].kind, K::Done);
    EXPECT_EQ(recorded.bytesRecorded, 1600);
    EXPECT_EQ(recorded.data, QByteArray(1600, '\0'));
}

} // namespace
TEST_F(WaveDeviceTest, ConvertedBlocksRunOnWithoutAGapBetweenThem)
{
    // 16 kHz blocks of 3300 samples give 1650 line samples each: not whole frames.
    // The far end must hear one unbroken ramp, then the tail padded once at close.
    Notices n;
    std::unique_ptr<WaveOutput> out;
    ASSERT_EQ(WaveOutput::open(waveId, WaveFormat::pcm(16000, 16, 1), &n.context, n.callback(), &out),
              WaveResult::Ok);
    WaveBuffer first = prepared(*out, bytesOf(ramp(3300, 2, 2)));
    WaveBuffer second = prepared(*out, bytesOf(ramp(3300, 2, 2 + 2 * 3300)));
    ASSERT_EQ(out->write(&first), WaveResult::Ok);
    ASSERT_EQ(out->write(&second), WaveResult::Ok);
    settle();
    ASSERT_EQ(n.kinds(), (std::vector<K>{K::Opened, K::Done, K::Done}));
    ASSERT_EQ(out->reset(), WaveResult::Ok);
    out->unprepare(&first);
    out->unprepare(&second);
    ASSERT_EQ(out->close(), WaveResult::Ok);
    settle();
    const auto sent = scripted->sentAudio(providerCall);
    ASSERT_EQ(sent.size(), 3300u / kFrameSamples * kFrameSamples + kFrameSamples);
    for (std::size_t i = 0; i < 3300; ++i)
        ASSERT_EQ(sent[i], static_cast<std::int16_t>(2 + 4 * i)) << i;
    for (std::size_t i = 3300; i < sent.size(); ++i)
        ASSERT_EQ(sent[i], 0) << i;
}

} // namespace tollvane::line::testing
