#include "DesignTestSupport.h"

#include "fax/design/Page.h"
#include "fax/design/PageText.h"
#include "platform/DateTimeFormat.h"

#include <QPainter>

namespace tollvane::fax::design::test {
namespace {

class PageDrawing : public DesignTest {
protected:
    void TearDown() override { datetime::setFormatsForTesting({}, {}); }

    QImage draw(const Page &page, QSize size = {844, 1096})
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter p(&image);
        page.DrawPage(p);
        return image;
    }
    static QRect inked(const QImage &image)
    {
        QRect r;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != qRgb(255, 255, 255))
                    r |= QRect(x, y, 1, 1);
        return r;
    }
};

TEST_F(PageDrawing, TagsAreReplacedInAnyCaseInOrder)
{
    datetime::setFormatsForTesting(QStringLiteral("yyyy-M-d"), QStringLiteral("h:mm:ss AP"));
    CoverValues cover{
        3, 2, QStringLiteral("$S"), QStringLiteral("李四"), QStringLiteral("报价"), QStringLiteral("8001")};
    const QDate date(2005, 6, 1);
    const QTime time(14, 35, 27);
    struct Case {
        const char *line, *drawn;
    };
    for (const Case c :
         {Case{"$p/$n", "2/3"}, Case{"$D $T", "2005-6-1 2:35pm"}, Case{"$d$t", "2005-6-12:35pm"},
          Case{"$F", "报价"} /* $F brings $S, replaced after it */, Case{"$r $I $x", "李四 8001 $x"}})
        EXPECT_EQ(replaceTags(QString::fromUtf8(c.line), date, time, cover), QString::fromUtf8(c.drawn))
            << c.line;
}

TEST_F(PageDrawing, ThePageTimeDropsItsSeconds)
{
    const QTime t(14, 3, 7);
    for (const auto &[format, shown] : {std::pair{"h:mm:ss AP", "2:03pm"},
                                        {"HH:mm:ss", "14:03"},
                                        {"AP h:mm:ss", "pm 2:03"},
                                        {"H:mm", "14:03"}}) {
        datetime::setFormatsForTesting(QStringLiteral("yyyy-M-d"), QString::fromLatin1(format));
        EXPECT_EQ(shortPageTime(t), QString::fromLatin1(shown)) << format;
    }
}

TEST_F(PageDrawing, UnassignedCoverValuesDrawAsZero)
{
    Page a, b;
    for (Page *p : {&a, &b}) {
        p->setPageSize(1019, 1320);
        p->LastPoint = {100, 100};
    }
    a.setText(a.AddTextField(), QStringLiteral("第$p页 共$n页"));
    b.setText(b.AddTextField(), QStringLiteral("第0页 共0页"));
    const QImage drawn = draw(a);
    EXPECT_EQ(drawn, draw(b));
    EXPECT_FALSE(inked(drawn).isNull());
}

TEST_F(PageDrawing, FieldsAreScaledToTheGenerationImageButTextIsNot)
{
    Page page;
    page.setPageSize(1019, 1320); // PrintScale 854 / 1019
    page.LastPoint = {200, 300};
    Field &img = page.AddImageField();
    page.placeField(img, 200, 300, 100, 60);
    QImage black(4, 4, QImage::Format_RGB32);
    black.fill(Qt::black);
    page.setPicture(img, black);
    const double s = 854.0 / 1019;
    EXPECT_DOUBLE_EQ(page.PrintScale(), s);
    EXPECT_EQ(inked(draw(page)), QRect(QPoint(qRound(s * 200), qRound(s * 300)),
                                       QPoint(qRound(s * 300) - 1, qRound(s * 360) - 1)));

    Page text;
    text.setPageSize(1019, 1320);
    text.LastPoint = {400, 500};
    Field &t = text.AddTextField();
    text.setText(t, QStringLiteral("口\n口"));
    const QRect r = inked(draw(text));
    EXPECT_NEAR(r.left(), qRound(s * 400), 3);
    EXPECT_NEAR(r.top(), qRound(s * 500), 4);
    // Two lines a LineHeight apart, at the font's own pixel size.
    EXPECT_GT(r.height(), t.LineHeight());
    EXPECT_LT(r.height(), 2 * t.LineHeight() + 2);
}

TEST_F(PageDrawing, LaterFieldsDrawOverEarlierOnes)
{
    Page page;
    page.setPageSize(854, 1000); // scale 1
    QImage red(2, 2, QImage::Format_RGB32), blue(2, 2, QImage::Format_RGB32);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    page.setPicture(page.AddImageField(), red);
    page.LastPoint = {60, 0};
    page.setPicture(page.AddImageField(), blue);
    const QImage image = draw(page, {854, 1000});
    EXPECT_EQ(image.pixel(30, 30), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(100, 30), qRgb(0, 0, 255));
    EXPECT_EQ(image.pixel(200, 30), qRgb(255, 255, 255));
}

} // namespace
} // namespace tollvane::fax::design::test
