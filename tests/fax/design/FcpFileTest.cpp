#include "DesignTestSupport.h"

#include "fax/design/DesignError.h"
#include "fax/design/FcpFile.h"
#include "fax/design/Picture.h"
#include "platform/Gbk.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <limits>

namespace tollvane::fax::design::test {
namespace {

QByteArray sampleBytes()
{
    QFile f(QStringLiteral(TOLLVANE_TEST_DATA "/fax/design/sample.fcp"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Offsets in the sample, from its script.
constexpr int kFirstRecord = 1065;
constexpr int kTextRecordHeader = 1 + 32 + 274; // tag, geometry, font

class FcpFile : public DesignTest {};

TEST_F(FcpFile, ReadsTheLayoutByteForByte)
{
    const FcpDocument doc = readFcp(sampleBytes());
    EXPECT_EQ(doc.PageWidthPixels, 600);
    EXPECT_EQ(doc.PageHeightPixels, 776);
    EXPECT_EQ(doc.PageWidthInches, 8.5);
    EXPECT_EQ(doc.PageHeightInches, 11.0);
    EXPECT_TRUE(doc.Metric);
    EXPECT_EQ(doc.PageSizeIndex, 2);
    EXPECT_EQ(doc.Reserved[0], 0x5A);
    EXPECT_EQ(doc.Reserved[1022], 0xA5);
    ASSERT_EQ(doc.fields.size(), 4u) << "the entry of an unknown tag makes no field";

    const FcpField &t = doc.fields[0];
    EXPECT_EQ(t.tag, kTextFieldTag);
    EXPECT_DOUBLE_EQ(t.left, 1.7);
    EXPECT_EQ(gbk::decode(t.font.Name), QStringLiteral("黑体"));
    EXPECT_EQ(t.font.CharSet, 134);
    EXPECT_EQ(t.font.Color, 0x80000008u);
    EXPECT_EQ(t.font.Height, -20);
    EXPECT_EQ(t.font.Size, 15);
    EXPECT_TRUE(t.font.Bold);
    EXPECT_FALSE(t.font.Italic);
    EXPECT_TRUE(t.font.Underline);
    EXPECT_FALSE(t.font.StrikeOut);
    EXPECT_EQ(gbk::decode(t.text), QStringLiteral("传真 $D\r\n第二行"));

    const FcpField &img = doc.fields[1];
    EXPECT_EQ(img.tag, kImageFieldTag);
    ASSERT_EQ(img.picture.size(), QSize(2, 2));
    EXPECT_EQ(img.picture.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(img.picture.pixel(1, 0), qRgb(0, 0, 255));
    EXPECT_EQ(img.picture.pixel(0, 1), qRgb(255, 0, 0));
    EXPECT_EQ(img.picture.pixel(1, 1), qRgb(255, 255, 255));

    EXPECT_TRUE(doc.fields[2].text.isEmpty());
    EXPECT_EQ(gbk::decode(doc.fields[2].font.Name), QStringLiteral("Arial"));
    EXPECT_TRUE(doc.fields[2].font.Italic && doc.fields[2].font.StrikeOut);
    EXPECT_TRUE(doc.fields[3].picture.isNull());
}

TEST_F(FcpFile, LoadingPlacesFieldsByThePagesPixelsPerInch)
{
    Design d;
    d.LoadDesign(sampleBytes());
    EXPECT_FALSE(d.Untitled);
    EXPECT_TRUE(d.Metric());
    const auto &f = d.page().Fields();
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0]->bounds(), QRect(120, 35, 200, 30));
    EXPECT_EQ(f[0]->text, QStringLiteral("传真 $D\n第二行"));
    EXPECT_EQ(f[1]->bounds(), QRect(71, 141, 35, 18)); // 17.64 rounds to 18
    EXPECT_EQ(f[2]->bounds(), QRect(0, 0, 71, 14));
    EXPECT_EQ(f[3]->bounds(), QRect(141, 212, 71, 71));
    EXPECT_TRUE(f[3]->Selected) << "the last loaded field stays selected";
    EXPECT_FALSE(f[0]->Selected);
}

TEST_F(FcpFile, WriterFollowsTheLayout)
{
    // The sample without its unknown entry, written again, is the same bytes up to the
    // picture, whose BMP is Qt's own; the picture must read back the same.
    const QByteArray sample = sampleBytes();
    const FcpDocument doc = readFcp(sample);
    const QByteArray written = writeFcp(doc);
    const int textLength = kTextRecordHeader + 4 + int(doc.fields[0].text.size()) + 1;
    const int imageStart = kFirstRecord + textLength;
    ASSERT_GT(written.size(), imageStart + 34);
    EXPECT_EQ(written.left(1061).toHex(), sample.left(1061).toHex());
    EXPECT_EQ(qFromLittleEndian<qint32>(written.constData() + 1061), 4);
    EXPECT_EQ(written.mid(kFirstRecord, textLength + 34).toHex(),
              sample.mid(kFirstRecord, textLength + 34).toHex());
    const FcpDocument again = readFcp(written);
    ASSERT_EQ(again.fields.size(), 4u);
    EXPECT_EQ(again.fields[1].picture.convertToFormat(QImage::Format_RGB32),
              doc.fields[1].picture.convertToFormat(QImage::Format_RGB32));
    // The empty text field: its length 1 and no text bytes, then the empty image field.
    const QByteArray tail = written.right(1 + 32 + 1 + kTextRecordHeader + 4);
    EXPECT_EQ(qFromLittleEndian<qint32>(tail.constData() + kTextRecordHeader), 1);
    EXPECT_EQ(tail.at(kTextRecordHeader + 4), char(kImageFieldTag));
    EXPECT_EQ(tail.back(), char(1));
}

TEST_F(FcpFile, DesignRoundTripsFieldForField)
{
    Design d;
    d.SetPageWidthPixels(1019);
    d.SetPageHeightPixels(1320);
    d.SetMetric(true);
    d.PageSizeIndex = 3;
    d.Reserved[500] = 9;
    Page &p = d.page();
    p.LastPoint = {40, 60};
    Field &t = p.AddTextField();
    p.setText(t, QStringLiteral("收件人 $R\n$d $t\n\nend"));
    FontRecord font = FontRecord::defaultTextFont();
    font.Name = gbk::encode(QStringLiteral("楷体"));
    font.Height = -24;
    font.Size = 18;
    font.Italic = true;
    font.Color = 0x00336699;
    p.applyFont(t, font);
    Field &img = p.AddImageField();
    QImage picture(37, 21, QImage::Format_RGB32);
    picture.fill(qRgb(10, 200, 30));
    picture.setPixel(3, 4, qRgb(255, 0, 0));
    p.setPicture(img, picture);
    p.AddTextField();  // empty
    p.AddImageField(); // no picture
    p.placeField(img, 333, 444, 100, 50);

    const QByteArray bytes = d.SaveDesign();
    EXPECT_FALSE(d.Untitled);
    Design back;
    back.LoadDesign(bytes);
    EXPECT_EQ(describe(back), describe(d));
    EXPECT_EQ(back.page().Fields()[1]->picture.convertToFormat(QImage::Format_RGB32), picture);
    EXPECT_EQ(back.page().Fields()[0]->font, font);
    EXPECT_EQ(back.SaveDesign(), bytes) << "a loaded design is written back as it was read";
}

TEST_F(FcpFile, RefusesOtherVersions)
{
    for (const auto &[at, value] : {std::pair{0, char(5)}, {0, char(3)}, {1, '2'}, {4, '1'}}) {
        QByteArray bytes = sampleBytes();
        bytes[at] = value;
        try {
            readFcp(bytes);
            ADD_FAILURE() << "accepted a version changed at " << at;
        } catch (const DesignError &e) {
            EXPECT_EQ(e.kind(), DesignErrorKind::VersionMismatch);
            EXPECT_EQ(e.message(), QStringLiteral("Version mismatch! Unable to read Fax Cover Page!"));
        }
    }
}

void putI32(QByteArray &b, int at, qint32 v)
{
    qToLittleEndian(v, b.data() + at);
}
void putF64(QByteArray &b, int at, double v)
{
    std::memcpy(b.data() + at, &v, 8);
}

// Every damaged file is refused with a clear error, and the design in hand stays.
TEST_F(FcpFile, DamagedFilesLeaveTheDesignAsItWas)
{
    const QByteArray sample = sampleBytes();
    const int textLengthAt = kFirstRecord + kTextRecordHeader;
    const int imageAt = kFirstRecord + kTextRecordHeader + 4 + int(readFcp(sample).fields[0].text.size()) + 1;
    struct Case {
        const char *name;
        std::function<void(QByteArray &)> damage;
        DesignErrorKind kind;
    };
    const Case cases[] = {
        {"header cut", [](QByteArray &b) { b.truncate(1000); }, DesignErrorKind::Truncated},
        {"record cut", [](QByteArray &b) { b.truncate(kFirstRecord + 40); }, DesignErrorKind::Truncated},
        {"last byte gone", [](QByteArray &b) { b.chop(1); }, DesignErrorKind::Truncated},
        {"count 2^31", [](QByteArray &b) { putI32(b, 1061, std::numeric_limits<qint32>::min()); },
         DesignErrorKind::Corrupt},
        {"count too large", [](QByteArray &b) { putI32(b, 1061, 0x7FFFFFFF); }, DesignErrorKind::Truncated},
        {"text length huge", [&](QByteArray &b) { putI32(b, textLengthAt, 0x7FFFFFF0); },
         DesignErrorKind::Truncated},
        {"bmp size past end", [&](QByteArray &b) { putI32(b, imageAt + 34, -2); },
         DesignErrorKind::Truncated},
        {"bmp not a bmp", [&](QByteArray &b) { b[imageAt + 38] = 'X'; }, DesignErrorKind::Picture},
        {"bmp 20000 wide", [&](QByteArray &b) { putI32(b, imageAt + 38 + 18, 20000); },
         DesignErrorKind::Picture},
        {"NaN left", [&](QByteArray &b) { putF64(b, kFirstRecord + 1, std::nan("")); },
         DesignErrorKind::Corrupt},
        {"infinite width",
         [&](QByteArray &b) { putF64(b, kFirstRecord + 17, std::numeric_limits<double>::infinity()); },
         DesignErrorKind::Corrupt},
        {"1e300 inches top", [&](QByteArray &b) { putF64(b, kFirstRecord + 9, 1e300); },
         DesignErrorKind::Corrupt},
        {"negative height", [&](QByteArray &b) { putF64(b, kFirstRecord + 25, -1); },
         DesignErrorKind::Corrupt},
        {"page 1e300 inches", [](QByteArray &b) { putF64(b, 20, 1e300); }, DesignErrorKind::Corrupt},
        {"page NaN inches", [](QByteArray &b) { putF64(b, 28, std::nan("")); }, DesignErrorKind::Corrupt},
        {"page zero inches", [](QByteArray &b) { putF64(b, 20, 0); }, DesignErrorKind::Corrupt},
        {"page 2^31 pixels", [](QByteArray &b) { putI32(b, 12, std::numeric_limits<qint32>::min()); },
         DesignErrorKind::Corrupt},
        {"page 40000 pixels high", [](QByteArray &b) { putI32(b, 16, 40000); }, DesignErrorKind::Corrupt},
        {"field 1e6 pixels wide", [](QByteArray &b) { putF64(b, 20, 0.0001); }, DesignErrorKind::Corrupt},
    };
    for (const Case &c : cases) {
        QByteArray bytes = sample;
        c.damage(bytes);
        Design d;
        d.page().LastPoint = {10, 10};
        Field &kept = d.page().AddTextField();
        d.page().setText(kept, QStringLiteral("unsaved work"));
        d.SetMetric(false);
        const std::string before = describe(d);
        try {
            d.LoadDesign(bytes);
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const DesignError &e) {
            EXPECT_EQ(e.kind(), c.kind) << c.name << ": " << e.message().toStdString();
        }
        EXPECT_EQ(describe(d), before) << c.name;
        EXPECT_TRUE(d.Untitled) << c.name;
    }
}

TEST_F(FcpFile, LongFontNamesKeepTheir255Bytes)
{
    FcpDocument doc;
    FcpField f;
    f.font.Name = QByteArray(255, 'n');
    doc.fields.push_back(f);
    const FcpDocument back = readFcp(writeFcp(doc));
    ASSERT_EQ(back.fields.size(), 1u);
    EXPECT_EQ(back.fields[0].font.Name, QByteArray(255, 'n'));
}

} // namespace
} // namespace tollvane::fax::design::test
