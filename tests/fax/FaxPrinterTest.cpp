#include "fax/FaxPages.h"
#include "fax/ui/TApdFaxPrinter.h"
#include "fax/ui/TApdFaxPrinterStatus.h"

#include <QImage>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tollvane;
using fax::test::TestPage;
using fax::ui::TApdFaxPrinter;

namespace {

// Reads printed PDFs back with poppler's tools, which nobody here wrote.
class PrinterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("pdftotext").isEmpty() ||
            QStandardPaths::findExecutable("pdftoppm").isEmpty())
            GTEST_SKIP() << "poppler-utils (pdftotext, pdftoppm) is not installed";
    }
    static QString run(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(30000);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    QString pageText(const QString &pdf, int page)
    {
        const QString n = QString::number(page);
        return run("pdftotext", {"-f", n, "-l", n, "-layout", pdf, "-"});
    }
    QImage pageImage(const QString &pdf, int page)
    {
        const QString n = QString::number(page);
        const QString stem = dir.filePath("sheet" + n);
        run("pdftoppm", {"-f", n, "-l", n, "-r", "40", "-gray", "-singlefile", pdf, stem});
        return QImage(stem + ".pgm");
    }
    int pageCount(const QString &pdf)
    {
        const QString info = run("pdfinfo", {pdf});
        for (const QString &line : info.split('\n'))
            if (line.startsWith("Pages:"))
                return line.mid(6).trimmed().toInt();
        return -1;
    }
    static double darkShare(const QImage &image, QRectF part)
    {
        const QRect r(int(part.x() * image.width()), int(part.y() * image.height()),
                      std::max(1, int(part.width() * image.width())),
                      std::max(1, int(part.height() * image.height())));
        int dark = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        return double(dark) / (r.width() * r.height());
    }
    void toPdf(TApdFaxPrinter &printer, const QString &pdf)
    {
        printer.Printer().setOutputFormat(QPrinter::PdfFormat);
        printer.Printer().setOutputFileName(pdf);
        printer.Printer().setPageSize(QPageSize(QPageSize::A4));
    }

    QTemporaryDir dir;
};

TEST_F(PrinterTest, EachPageOnItsSheetWithHeaderFooterAndImage)
{
    // Page 1 standard, page 2 fine with twice the lines: both fill the same paper. The
    // left half of each page is black, the right half white.
    const QString fax = dir.filePath("06190001.FAX");
    fax::test::writeFaxPages(fax, {{1100, false, {QRect(0, 0, 864, 1100)}},
                                   {2200, true, {QRect(0, 0, 864, 2200)}},
                                   {1100, false, {QRect(0, 0, 864, 1100)}}});
    const QString pdf = dir.filePath("out.pdf");
    TApdFaxPrinter printer;
    fax::ui::TApdFaxPrinterStatus status;
    printer.StatusDisplay = &status;
    toPdf(printer, pdf);
    printer.SetFileName(fax);
    EXPECT_EQ(printer.FirstPage(), 1);
    EXPECT_EQ(printer.LastPage(), 3);
    printer.PrintFile();
    EXPECT_FALSE(status.isVisible());
    ASSERT_EQ(pageCount(pdf), 3);
    for (int page = 1; page <= 3; ++page) {
        const QString text = pageText(pdf, page);
        EXPECT_TRUE(text.contains("FILE: 06190001.FAX")) << page << text.toStdString();
        EXPECT_TRUE(text.contains(QString("PAGE: %1 of 3").arg(page))) << page << text.toStdString();
        const QImage sheet = pageImage(pdf, page);
        ASSERT_FALSE(sheet.isNull());
        // The page runs from the header to the footer: black on the left, white on the right.
        EXPECT_GT(darkShare(sheet, {0.15, 0.3, 0.2, 0.4}), 0.95) << page;
        EXPECT_LT(darkShare(sheet, {0.65, 0.3, 0.2, 0.4}), 0.01) << page;
        EXPECT_GT(darkShare(sheet, {0.15, 0.8, 0.2, 0.05}), 0.95) << page;
    }
}

TEST_F(PrinterTest, ARangeStaysForTheSameFileOnly)
{
    const QString a = dir.filePath("a.fax");
    const QString b = dir.filePath("b.fax");
    fax::test::writeFaxPages(a, {{50, false, {}}, {50, false, {}}, {50, false, {}}});
    fax::test::writeFaxPages(b, {{50, false, {}}, {50, false, {}}});
    TApdFaxPrinter printer;
    const QString pdf = dir.filePath("r.pdf");
    toPdf(printer, pdf);
    printer.SetFileName(a);
    printer.SetPageRange(2, 3);
    printer.SetFileName(a); // the same file keeps its range
    printer.PrintFile();
    EXPECT_EQ(printer.SheetsPrinted(), 2);
    EXPECT_EQ(pageCount(pdf), 2);
    EXPECT_TRUE(pageText(pdf, 1).contains("PAGE: 2 of 3"));
    printer.SetFileName(b); // another file prints all of its pages
    EXPECT_EQ(printer.FirstPage(), 1);
    EXPECT_EQ(printer.LastPage(), 2);
    printer.PrintFile();
    EXPECT_EQ(pageCount(pdf), 2);
    EXPECT_TRUE(pageText(pdf, 2).contains("PAGE: 2 of 2"));
}

TEST_F(PrinterTest, WithoutAPrinterItSaysSo)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has a printer installed";
    const QString a = dir.filePath("a.fax");
    fax::test::writeFaxPages(a, {{50, false, {}}});
    TApdFaxPrinter printer;
    printer.Printer().setOutputFormat(QPrinter::NativeFormat);
    printer.SetFileName(a);
    try {
        printer.PrintFile();
        FAIL() << "printed without a printer";
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("打印机")) << e.what();
    }
    EXPECT_FALSE(printer.Printing());
}

} // namespace
