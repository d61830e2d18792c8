#include "fax/engine/FaxLoopback.h"

#include "fax/FaxError.h"
#include "line/sim/LineWave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <tiffio.h>

#include <gtest/gtest.h>

#include <cstring>

namespace tollvane::fax::test {
namespace {

constexpr long kRate = 8000;

// A bilevel TIFF page of `width` pixels with a few black bars, at `yres` lines per inch:
// what a far end sends that our page file may not hold.
void writeOddTiff(const QString &path, std::uint32_t width, float yres, std::uint32_t rows = 400)
{
    TIFF *t = TIFFOpen(QFile::encodeName(path).constData(), "w");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, rows);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
    TIFFSetField(t, TIFFTAG_XRESOLUTION, 204.0f);
    TIFFSetField(t, TIFFTAG_YRESOLUTION, yres);
    TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rows);
    TIFFSetField(t, TIFFTAG_PAGENUMBER, 0, 1);
    std::vector<std::uint8_t> row(width / 8);
    for (std::uint32_t y = 0; y < rows; ++y) {
        std::fill(row.begin(), row.end(), (y / 20) % 2 ? 0xF0 : 0x00);
        TIFFWriteScanline(t, row.data(), y, 0);
    }
    TIFFWriteDirectory(t);
    TIFFClose(t);
}

class FaxLoopbackTest : public ::testing::Test {
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString temp() const { return m_dir.filePath(QStringLiteral("tmp")); }

    FaxEndpointConfig sender(const QString &file, bool calling = true) const
    {
        FaxEndpointConfig c;
        c.calling = calling;
        c.direction = FaxDirection::Send;
        c.localId = "SENDER 1";
        c.sendFile = file;
        c.tempFolder = temp();
        return c;
    }
    FaxEndpointConfig receiver(const QString &file, bool calling = false) const
    {
        FaxEndpointConfig c;
        c.calling = calling;
        c.direction = FaxDirection::Receive;
        c.localId = "RECEIVER 2";
        c.receiveFile = file;
        c.tempFolder = temp();
        return c;
    }
    bool temporariesGone() const
    {
        return QDir(temp()).entryList({faxTemporaryPattern()}, QDir::Files).isEmpty() &&
               QDir(m_dir.path()).entryList({faxTemporaryPattern()}, QDir::Files).isEmpty();
    }

    QTemporaryDir m_dir;
    long m_clock = 0;
    Recorder rs, rr;

    void SetUp() override { rs.clock = rr.clock = &m_clock; }
};

// ---- pages arrive as they were sent

struct PagesCase {
    const char *name;
    std::vector<PageSpec> pages;
    bool senderEcm;
    bool receiverEcm;
    bool senderCalls; // else the receiver calls and the answering side sends
};

class FaxPagesTest : public FaxLoopbackTest, public ::testing::WithParamInterface<PagesCase> {};

TEST_P(FaxPagesTest, ArrivePixelIdenticalAndEveryEndReportsThem)
{
    const PagesCase &c = GetParam();
    writePages(path("in.fax"), c.pages);
    FaxEndpointConfig sc = sender(path("in.fax"), c.senderCalls);
    FaxEndpointConfig rc = receiver(path("out.fax"), !c.senderCalls);
    sc.ecm = c.senderEcm;
    rc.ecm = c.receiverEcm;
    FaxEndpoint s(sc, &rs);
    FaxEndpoint r(rc, &rr);
    s.start();
    r.start();
    runLoop(s, r, 900, m_clock);

    ASSERT_TRUE(rs.ended && rr.ended);
    EXPECT_TRUE(rs.result.success()) << rs.result.text.toStdString();
    EXPECT_TRUE(rr.result.success()) << rr.result.text.toStdString();
    const int n = int(c.pages.size());
    EXPECT_EQ(rs.result.pages, n);
    EXPECT_EQ(rr.result.pages, n);
    EXPECT_EQ(rr.received, n);
    EXPECT_EQ(rr.remote, QStringLiteral("SENDER 1"));
    EXPECT_EQ(rs.remote, QStringLiteral("RECEIVER 2"));
    EXPECT_EQ(rs.bitRate, 14400);
    EXPECT_EQ(rr.bitRate, 14400);
    EXPECT_EQ(rs.ecm, c.senderEcm && c.receiverEcm);
    EXPECT_EQ(rr.ecm, c.senderEcm && c.receiverEcm);

    const auto got = readPages(path("out.fax"));
    ASSERT_EQ(int(got.size()), n);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(got[std::size_t(i)].lines, c.pages[std::size_t(i)].lines) << "page " << i + 1;
        EXPECT_EQ(got[std::size_t(i)].header.fine(), c.pages[std::size_t(i)].fine) << "page " << i + 1;
        EXPECT_EQ(got[std::size_t(i)].header.wide(), c.pages[std::size_t(i)].width == kWideWidth);
    }
    // Both ends saw every page start and end, in order, with its shape.
    for (Recorder *rec : {&rs, &rr}) {
        ASSERT_EQ(int(rec->done.size()), n);
        for (int i = 0; i < n; ++i) {
            const FaxPageInfo &d = rec->done[std::size_t(i)];
            EXPECT_EQ(d.page, i + 1);
            EXPECT_TRUE(d.confirmed);
            EXPECT_EQ(d.width, c.pages[std::size_t(i)].width);
            EXPECT_EQ(d.fine, c.pages[std::size_t(i)].fine);
            EXPECT_EQ(d.rows, int(c.pages[std::size_t(i)].lines.size()));
            EXPECT_EQ(d.badRows, 0);
        }
        EXPECT_TRUE(std::is_sorted(rec->started.begin(), rec->started.end()));
        EXPECT_EQ(rec->started.front(), 1);
        EXPECT_EQ(rec->started.back(), n);
        EXPECT_EQ(rec->phases.back(), FaxPhase::Finished);
    }
    // The sender's progress: within a page it only grows, is capped by the page size,
    // and ends at it.
    int page = 0;
    qint64 last = -1;
    for (const FaxProgress &p : rs.progress) {
        EXPECT_EQ(p.pages, n);
        if (p.page != page) {
            page = p.page;
            last = -1;
        }
        if (page == 0)
            continue;
        EXPECT_GT(p.bytesTotal, 0);
        EXPECT_LE(p.bytesSent, p.bytesTotal);
        EXPECT_GE(p.bytesSent, last);
        last = p.bytesSent;
    }
    EXPECT_EQ(rs.progress.back().bytesSent, rs.progress.back().bytesTotal);
    // Received is reported before the end, once our confirmation is out.
    EXPECT_GE(rr.receivedAtSample, 0);
    EXPECT_LE(rr.receivedAtSample, rr.endedAtSample);
    EXPECT_TRUE(temporariesGone());
}

std::vector<PageSpec> lightPages(int count, unsigned seed)
{
    std::vector<PageSpec> pages;
    for (int i = 0; i < count; ++i)
        pages.push_back(textPage(seed + unsigned(i), 120, kStandardWidth, false, 0.3));
    return pages;
}

INSTANTIATE_TEST_SUITE_P(
    Loopback, FaxPagesTest,
    ::testing::Values(
        PagesCase{"standard_no_ecm", {textPage(1, 600, kStandardWidth, false, 0.3)}, false, true, true},
        PagesCase{"fine_with_ecm", {textPage(2, 900, kStandardWidth, true, 0.3)}, true, true, true},
        PagesCase{"standard_then_fine_ecm_off_at_receiver",
                  {textPage(3, 300, kStandardWidth, false, 0.3), textPage(4, 500, kStandardWidth, true, 0.3)},
                  true,
                  false,
                  true},
        PagesCase{"b4_wide_page", {textPage(5, 500, kWideWidth, false, 0.3)}, true, true, true},
        PagesCase{
            "answering_side_sends", {textPage(6, 300, kStandardWidth, false, 0.3)}, false, false, false},
        PagesCase{"forty_pages", lightPages(40, 100), true, true, true}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- a reception cut short

struct CutCase {
    const char *name;
    bool ecm;
    bool byCancel; // our side cancels; else the call goes away
};

class FaxCutTest : public FaxLoopbackTest, public ::testing::WithParamInterface<CutCase> {};

TEST_P(FaxCutTest, MidPageTwoKeepsPageOneInAValidFile)
{
    const CutCase &c = GetParam();
    const std::vector<PageSpec> pages = {textPage(11, 400, kStandardWidth, false, 0.3),
                                         textPage(12, 1200, kStandardWidth, false, 0.5)};
    writePages(path("in.fax"), pages);
    FaxEndpointConfig sc = sender(path("in.fax"));
    FaxEndpointConfig rc = receiver(path("out.fax"));
    sc.ecm = rc.ecm = c.ecm;
    FaxEndpoint s(sc, &rs);
    FaxEndpoint r(rc, &rr);
    s.start();
    r.start();
    long page2At = -1;
    runLoop(s, r, 600, m_clock, {}, {}, [&] {
        if (page2At < 0 && rr.started.size() == 2)
            page2At = m_clock;
        // Two seconds into page 2's image the line goes.
        if (page2At >= 0 && m_clock - page2At > 2 * kRate) {
            if (c.byCancel) {
                r.cancel();
            } else {
                r.callEnded();
            }
            s.callEnded();
            return false;
        }
        return true;
    });
    ASSERT_TRUE(rr.ended);
    EXPECT_FALSE(rr.result.success());
    EXPECT_EQ(rr.result.reason, c.byCancel ? FaxEndReason::Cancelled : FaxEndReason::CallEnded);
    EXPECT_EQ(rr.result.pages, 1);
    EXPECT_EQ(rr.received, -1);
    const auto got = readPages(path("out.fax"));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].lines, pages[0].lines);
    ASSERT_TRUE(rs.ended);
    EXPECT_FALSE(rs.result.success());
    EXPECT_EQ(rs.result.pages, 1);
    EXPECT_TRUE(temporariesGone());
}

INSTANTIATE_TEST_SUITE_P(Loopback, FaxCutTest,
                         ::testing::Values(CutCase{"hang_up", false, false},
                                           CutCase{"hang_up_ecm", true, false},
                                           CutCase{"cancel", false, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(FaxLoopbackTest, CutBeforeAnyCompletePageLeavesNoFile)
{
    writePages(path("in.fax"), {textPage(21, 1500, kStandardWidth, false, 0.5)});
    FaxEndpoint s(sender(path("in.fax")), &rs);
    FaxEndpoint r(receiver(path("out.fax")), &rr);
    s.start();
    r.start();
    runLoop(s, r, 600, m_clock, {}, {}, [&] {
        if (!rr.started.empty()) {
            r.callEnded();
            s.callEnded();
            return false;
        }
        return true;
    });
    ASSERT_TRUE(rr.ended);
    EXPECT_EQ(rr.result.reason, FaxEndReason::CallEnded);
    EXPECT_EQ(rr.result.pages, 0);
    EXPECT_FALSE(QFileInfo::exists(path("out.fax")));
    EXPECT_TRUE(temporariesGone());
}

// ---- the end: results and their codes

TEST_F(FaxLoopbackTest, ReceiverHangingUpAtReceivedLosesNothing)
{
    // The main window hangs up the moment the reception is complete: the sender must
    // still see every page confirmed, and both ends keep it.
    writePages(path("in.fax"), lightPages(2, 30));
    FaxEndpoint s(sender(path("in.fax")), &rs);
    FaxEndpoint r(receiver(path("out.fax")), &rr);
    rr.onReceived = [&] { r.callEnded(); };
    s.start();
    r.start();
    runLoop(s, r, 300, m_clock, {}, {}, [&] {
        if (r.finished() && !s.finished())
            s.callEnded(); // the line is gone for the sender too
        return true;
    });
    EXPECT_TRUE(rr.result.success()) << rr.result.text.toStdString();
    EXPECT_EQ(rr.result.pages, 2);
    EXPECT_TRUE(rs.result.success()) << rs.result.text.toStdString();
    EXPECT_EQ(rs.result.pages, 2);
    EXPECT_EQ(readPages(path("out.fax")).size(), 2u);
}

TEST_F(FaxLoopbackTest, AFileThatCannotBeReadEndsAtStartWithAFileError)
{
    QFile bad(path("bad.fax"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a fax page file at all, just text");
    bad.close();
    for (const QString &file : {path("missing.fax"), path("bad.fax")}) {
        Recorder rec;
        FaxEndpoint s(sender(file), &rec);
        s.start();
        EXPECT_TRUE(s.finished());
        ASSERT_TRUE(rec.ended) << file.toStdString();
        EXPECT_EQ(rec.result.reason, FaxEndReason::FileError);
        EXPECT_FALSE(rec.result.text.isEmpty());
    }
    EXPECT_TRUE(temporariesGone());
}

TEST_F(FaxLoopbackTest, AFarEndOfferingWhatOurPageFileCannotHoldEndsCleanlyWithNoFile)
{
    // A3 (2432 pixels) and superfine pages: we never advertise them, so the far end's
    // T.30 gives up before any page is sent.
    struct Odd {
        std::uint32_t width;
        float yres;
        const char *senderText; // in spandsp's words
    };
    for (const Odd &odd : {Odd{2432, 98.0f, "size"}, Odd{1728, 391.0f, "resolution"}}) {
        SCOPED_TRACE(odd.width);
        writeOddTiff(path("odd.tif"), odd.width, odd.yres);
        Recorder a, b;
        long clock = 0;
        FaxEndpoint s(sender(path("odd.tif")), &a);
        FaxEndpoint r(receiver(path("odd-out.fax")), &b);
        s.start();
        r.start();
        runLoop(s, r, 120, clock);
        ASSERT_TRUE(a.ended && b.ended);
        EXPECT_EQ(a.result.reason, FaxEndReason::T30Error);
        EXPECT_NE(a.result.t30Code, 0);
        EXPECT_TRUE(a.result.text.contains(QLatin1String(odd.senderText))) << a.result.text.toStdString();
        EXPECT_FALSE(b.result.success());
        EXPECT_EQ(b.result.pages, 0);
        EXPECT_FALSE(QFileInfo::exists(path("odd-out.fax")));
    }
    EXPECT_TRUE(temporariesGone());
}

// ---- stalls: the watchdog, noise, a far end that is no fax machine

// Our answering receiver alone on a line that brings `far` (silence when empty).
struct LoneEnd {
    FaxEndpoint &end;
    std::vector<std::int16_t> far;
    long run(double maxSeconds, long &clock, const std::function<void()> &each = {})
    {
        std::int16_t out[160], in[160] = {};
        std::size_t at = 0;
        while (!end.finished() && clock < long(maxSeconds * kRate)) {
            if (each)
                each();
            end.tx(out, 160);
            for (int i = 0; i < 160 && !far.empty(); ++i)
                in[i] = far[at++ % far.size()];
            end.rx(in, 160);
            clock += 160;
        }
        return clock;
    }
};

TEST_F(FaxLoopbackTest, WatchdogEndsACallWithoutProgressAndCountsOnlyWhileArmed)
{
    struct Case {
        bool armedAtStart;
        double armAt;     // seconds of line time; < 0: never
        double expectEnd; // seconds; < 0: whenever T.30 gives up
        FaxEndReason reason;
    };
    // A silent far end: T.30 itself gives up after its own time-outs (about 22 s for an
    // answering receiver) when no watchdog cuts in first.
    for (const Case &c :
         {Case{true, -1, 5, FaxEndReason::Watchdog}, Case{false, 10, 15, FaxEndReason::Watchdog},
          Case{false, -1, -1, FaxEndReason::T30Error}}) {
        SCOPED_TRACE(c.expectEnd);
        Recorder rec;
        FaxEndpointConfig cfg = receiver(path("never.fax"));
        cfg.watchdogSeconds = 5;
        cfg.watchdogArmed = c.armedAtStart;
        FaxEndpoint r(cfg, &rec);
        r.start();
        long clock = 0;
        LoneEnd lone{r, {}};
        lone.run(120, clock, [&] {
            if (c.armAt >= 0 && clock == long(c.armAt * kRate))
                r.setWatchdogArmed(true);
        });
        ASSERT_TRUE(rec.ended);
        EXPECT_EQ(rec.result.reason, c.reason) << rec.result.text.toStdString();
        if (c.expectEnd > 0) {
            EXPECT_NEAR(clock / double(kRate), c.expectEnd, 0.1);
        } else {
            EXPECT_GT(clock, 6 * kRate); // not the watchdog: T.30's own time-out
            EXPECT_LT(clock, 45 * kRate);
        }
        EXPECT_FALSE(QFileInfo::exists(path("never.fax")));
    }
    EXPECT_TRUE(temporariesGone());
}

TEST_F(FaxLoopbackTest, AVoiceCallerOrNoiseInsteadOfAFaxEndsCleanlyWithinTheWatchdog)
{
    const auto speech = line::sim::readLineWave(QStringLiteral(TOLLVANE_SHARE_DIR "/ask.wav"));
    ASSERT_TRUE(speech.ok()) << speech.error.toStdString();
    std::vector<std::int16_t> noise(8000 * 4);
    Noise gen(-30.0, 7);
    gen(noise.data(), int(noise.size()));
    for (const std::vector<std::int16_t> *far :
         {&speech.samples, const_cast<const std::vector<std::int16_t> *>(&noise)}) {
        Recorder rec;
        FaxEndpoint r(receiver(path("voice.fax")), &rec);
        r.start();
        long clock = 0;
        LoneEnd lone{r, *far};
        lone.run(300, clock);
        ASSERT_TRUE(rec.ended);
        EXPECT_FALSE(rec.result.success());
        EXPECT_TRUE(rec.result.reason == FaxEndReason::T30Error ||
                    rec.result.reason == FaxEndReason::Watchdog)
            << rec.result.text.toStdString();
        EXPECT_LE(clock, 61 * kRate);
        EXPECT_FALSE(QFileInfo::exists(path("voice.fax")));
    }
}

class FaxNoiseTest : public FaxLoopbackTest, public ::testing::WithParamInterface<double> {};

TEST_P(FaxNoiseTest, EndsWithACleanResultOrACleanFailure)
{
    const std::vector<PageSpec> pages = {textPage(41, 400, kStandardWidth, false, 0.3),
                                         textPage(42, 400, kStandardWidth, false, 0.3)};
    writePages(path("in.fax"), pages);
    FaxEndpoint s(sender(path("in.fax")), &rs);
    FaxEndpoint r(receiver(path("out.fax")), &rr);
    s.start();
    r.start();
    Noise there(GetParam(), 11), back(GetParam(), 12);
    runLoop(s, r, 900, m_clock, std::ref(there), std::ref(back));
    ASSERT_TRUE(rs.ended && rr.ended) << "still running after " << m_clock / kRate << " s";
    std::printf("noise %.0f dBm0: sender %s (%d pages), receiver %s (%d pages), %.0f s\n", GetParam(),
                rs.result.text.toUtf8().constData(), rs.result.pages, rr.result.text.toUtf8().constData(),
                rr.result.pages, m_clock / double(kRate));
    // Whatever the line did, the receiver's file holds exactly the pages it kept, each
    // as sent, and the sender claims no more than that.
    EXPECT_LE(rs.result.pages, rr.result.pages);
    if (rr.result.pages == 0) {
        EXPECT_FALSE(QFileInfo::exists(path("out.fax")));
    } else {
        const auto got = readPages(path("out.fax"));
        ASSERT_EQ(int(got.size()), rr.result.pages);
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(got[i].lines, pages[i].lines);
    }
    if (rs.result.success()) {
        EXPECT_EQ(rr.result.pages, 2);
    }
    EXPECT_TRUE(temporariesGone());
}

INSTANTIATE_TEST_SUITE_P(Loopback, FaxNoiseTest, ::testing::Values(-55.0, -45.0, -40.0, -30.0),
                         [](const auto &info) {
                             return "minus_" + std::to_string(int(-info.param)) + "_dbm0";
                         });

} // namespace
} // namespace tollvane::fax::test
