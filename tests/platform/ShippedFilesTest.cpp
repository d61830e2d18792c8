// The files shipped in share/ are part of the program: the greeting and the silence must be
// in the line voice format, the readme must be UTF-8 and cover the toolbar.
#include "platform/Riff.h"

#include <QFile>
#include <QStringDecoder>
#include <QtEndian>

#include <gtest/gtest.h>

namespace tollvane {
namespace {

QString shared(const char *name)
{
    return QStringLiteral(TOLLVANE_SHARE_DIR "/") + QString::fromUtf8(name);
}

// PCM, mono, 8000/s, 16000 bytes/s, block 2, 16 bits, extra size 0.
const QByteArray kLineVoiceFmt = QByteArray::fromHex("01000100401f0000803e0000020010000000");

QByteArray lineVoiceSamples(const QString &path)
{
    RiffFile f(path, RiffFile::Mode::Read);
    f.descendForm(riff::kRiff, FourCC("WAVE"));
    f.descend(FourCC("fmt "));
    EXPECT_EQ(f.readAll().toHex(), kLineVoiceFmt.toHex()) << path.toStdString();
    f.ascend();
    f.descend(FourCC("data"));
    return f.readAll();
}

TEST(ShippedFilesTest, GreetingIsSpeechInTheLineVoiceFormat)
{
    const QByteArray data = lineVoiceSamples(shared("ask.wav"));
    EXPECT_GT(data.size(), 16000 * 3); // a real sentence, several seconds
    int loud = 0;
    for (qsizetype i = 0; i + 1 < data.size(); i += 2)
        if (std::abs(qFromLittleEndian<qint16>(data.constData() + i)) > 3000)
            ++loud;
    EXPECT_GT(loud, 1000);
}

TEST(ShippedFilesTest, SilenceIsOneSecondOfZeros)
{
    const QByteArray data = lineVoiceSamples(shared("静音.wav"));
    EXPECT_EQ(data.size(), 16000);
    EXPECT_EQ(data.count('\0'), data.size());
}

TEST(ShippedFilesTest, RingIsAPcmWave)
{
    RiffFile f(shared("ph.wav"), RiffFile::Mode::Read);
    f.descendForm(riff::kRiff, FourCC("WAVE"));
    f.descend(FourCC("fmt "));
    const QByteArray fmt = f.readAll();
    ASSERT_GE(fmt.size(), 16);
    EXPECT_EQ(qFromLittleEndian<quint16>(fmt.constData()), 1); // PCM
    f.ascend();
    EXPECT_GT(f.descend(FourCC("data")).size, 0u);
}

TEST(ShippedFilesTest, ReadmeIsUtf8AndExplainsTheToolbar)
{
    QFile file(shared("readme.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(file.readAll());
    EXPECT_FALSE(utf8.hasError());
    for (const char *caption :
         {"开始呼叫", "挂断呼叫", "立即录音", "参数设置", "分组管理", "通 讯 录", "传真模式", "制作留言",
          "语音格式", "回放留言", "关于软件", "操作说明", "退出程序"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(caption))) << caption;
}

TEST(ShippedFilesTest, DesktopEntryHandlesTelLinksAndFaxFiles)
{
    QFile file(shared("tollvane.desktop"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray entry = file.readAll();
    EXPECT_TRUE(entry.contains("\nExec=tollvane %u\n"));
    EXPECT_TRUE(entry.contains("MimeType=x-scheme-handler/tel;application/x-tollvane-fax;"));
    EXPECT_TRUE(QFile::exists(shared("tollvane.svg")));
    // The fax page file type: by its signature first, by its extension otherwise.
    QFile mime(shared("tollvane-fax.xml"));
    ASSERT_TRUE(mime.open(QIODevice::ReadOnly));
    const QByteArray types = mime.readAll();
    EXPECT_TRUE(types.contains("<mime-type type=\"application/x-tollvane-fax\">"));
    EXPECT_TRUE(types.contains("<match type=\"string\" value=\"APF10\\x1a\" offset=\"0\"/>"));
    EXPECT_TRUE(types.contains("<glob pattern=\"*.fax\"/>"));
}

} // namespace
} // namespace tollvane
