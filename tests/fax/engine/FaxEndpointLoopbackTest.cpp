#include "fax/engine/FaxLoopback.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tollvane::fax::test {
namespace {

class FaxLoopbackTest : public ::testing::Test {
protected:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString temp() const { return m_dir.filePath(QStringLiteral("tmp")); }

    FaxEndpointConfig sender(const QString &file, bool calling = true)
    {
        FaxEndpointConfig c;
        c.calling = calling;
        c.direction = FaxDirection::Send;
        c.localId = "SENDER 1";
        c.sendFile = file;
        c.tempFolder = temp();
        return c;
    }
    FaxEndpointConfig receiver(const QString &file, bool calling = false)
    {
        FaxEndpointConfig c;
        c.calling = calling;
        c.direction = FaxDirection::Receive;
        c.localId = "RECEIVER 2";
        c.receiveFile = file;
        c.tempFolder = temp();
        return c;
    }

    QTemporaryDir m_dir;
    long m_clock = 0;
};

TEST_F(FaxLoopbackTest, TwoPagesArrivePixelIdentical)
{
    const std::vector<PageSpec> pages = {textPage(1), textPage(2, 2200, kStandardWidth, true)};
    writePages(path("in.fax"), pages);
    Recorder rs, rr;
    rs.clock = rr.clock = &m_clock;
    FaxEndpoint s(sender(path("in.fax")), &rs);
    FaxEndpoint r(receiver(path("out.fax")), &rr);
    s.start();
    r.start();
    runLoop(s, r, 300, m_clock);
    ASSERT_TRUE(rs.ended);
    ASSERT_TRUE(rr.ended);
    EXPECT_TRUE(rs.result.success()) << rs.result.text.toStdString();
    EXPECT_TRUE(rr.result.success()) << rr.result.text.toStdString();
    EXPECT_EQ(rs.result.pages, 2);
    EXPECT_EQ(rr.result.pages, 2);
    EXPECT_EQ(rr.received, 2);
    EXPECT_EQ(rr.remote, QStringLiteral("SENDER 1"));
    EXPECT_EQ(rs.remote, QStringLiteral("RECEIVER 2"));
    EXPECT_EQ(rs.bitRate, 14400);
    const auto got = readPages(path("out.fax"));
    ASSERT_EQ(got.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(got[i].lines, pages[i].lines) << "page " << i + 1;
        EXPECT_EQ(got[i].header.fine(), pages[i].fine);
    }
    EXPECT_TRUE(QDir(temp()).entryList(QDir::Files).isEmpty());
    std::printf("line time %.1f s, received at %.1f s\n", m_clock / 8000.0, rr.receivedAtSample / 8000.0);
}

} // namespace
} // namespace tollvane::fax::test
