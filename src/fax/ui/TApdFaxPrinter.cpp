#include "fax/ui/TApdFaxPrinter.h"

#include "fax/FaxError.h"
#include "fax/FaxPageRender.h"
#include "fax/FaxPrintLayout.h"
#include "fax/FaxReader.h"
#include "fax/ui/TApdFaxPrinterStatus.h"
#include "platform/MessagePump.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>

namespace tollvane::fax::ui {

namespace {

// Runs `work` on a worker thread and processes events until it is done; the worker
// wakes the event loop when it ends, so the wait does not poll.
template <typename F> void runBeside(QThreadPool &pool, F work)
{
    auto done = std::make_shared<std::atomic<bool>>(false);
    pool.start([work = std::move(work), done]() mutable {
        work();
        done->store(true);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    });
    waitUntil([&] { return done->load(); }, UINT32_MAX);
}

QThreadPool &printPool()
{
    static QThreadPool pool;
    pool.setMaxThreadCount(1);
    return pool;
}

} // namespace

TApdFaxPrinter::TApdFaxPrinter(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("ApdFaxPrinter1"));
    // "MS Sans Serif" is a Windows face; the sans faces that Linux desktops carry stand in.
    HeaderFont.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("DejaVu Sans"),
                            QStringLiteral("Liberation Sans"), QStringLiteral("Sans Serif")});
    HeaderFont.setPointSize(8);
}

TApdFaxPrinter::~TApdFaxPrinter() = default;

QPrinter &TApdFaxPrinter::Printer()
{
    if (!m_printer) {
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer->setDocName(Caption);
        m_printer->setCreator(Caption);
    }
    return *m_printer;
}

void TApdFaxPrinter::SetFileName(const QString &path)
{
    if (path == m_fileName)
        return;
    int pages = 0;
    if (!path.isEmpty()) {
        FaxReader reader(path);
        pages = reader.pageCount();
    }
    m_fileName = path;
    m_pageCount = pages;
    m_firstPage = 1;
    m_lastPage = pages;
}

void TApdFaxPrinter::SetPageRange(int first, int last)
{
    m_firstPage = std::clamp(first, 1, std::max(m_pageCount, 1));
    m_lastPage = std::clamp(last, m_firstPage, std::max(m_pageCount, 1));
}

bool TApdFaxPrinter::ShowPrintSetup(QWidget *parent)
{
    QPrinter &printer = Printer();
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(Caption);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintToFile, true);
    dialog.setMinMax(1, std::max(m_pageCount, 1));
    if (m_pageCount > 0 && (m_firstPage != 1 || m_lastPage != m_pageCount)) {
        printer.setPrintRange(QPrinter::PageRange);
        printer.setFromTo(m_firstPage, m_lastPage);
    }
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0)
        SetPageRange(printer.fromPage(), printer.toPage() > 0 ? printer.toPage() : m_pageCount);
    else
        SetPageRange(1, m_pageCount);
    return true;
}

void TApdFaxPrinter::PrintFile()
{
    if (m_printing)
        return; // a click while the pages are still going out
    if (m_fileName.isEmpty() || m_pageCount < 1)
        return;
    QPrinter &printer = Printer();
    if (printer.outputFormat() == QPrinter::NativeFormat &&
        (QPrinterInfo::availablePrinterNames().isEmpty() || !printer.isValid()))
        throw std::runtime_error(
            QStringLiteral("没有可用的打印机：请先安装打印机，或在“打印设置”中选择打印到文件（PDF）。")
                .toStdString());
    // The dialog's own range would make Qt skip sheets on its own; ours decides.
    printer.setPrintRange(QPrinter::AllPages);
    printer.setFromTo(0, 0);
    printer.setFullPage(false);
    printer.setDocName(Caption);

    m_printing = true;
    m_sheets = 0;
    struct Reset {
        bool &flag;
        ~Reset() { flag = false; }
    } reset{m_printing};

    const QString name = QFileInfo(m_fileName).fileName();
    const int first = m_firstPage;
    const int last = std::max(m_firstPage, m_lastPage);
    const int sheets = last - first + 1;
    if (StatusDisplay)
        StatusDisplay->StartPrint(name, sheets);
    struct CloseStatus {
        TApdFaxPrinterStatus *status;
        ~CloseStatus()
        {
            if (status)
                status->FinishPrint();
        }
    } closeStatus{StatusDisplay};

    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error(
            QStringLiteral("无法开始打印：打印机“%1”不能使用。")
                .arg(printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName())
                .toStdString());
    const QDateTime when = QDateTime::currentDateTime();
    const QString path = m_fileName;
    for (int page = first; page <= last; ++page) {
        if (StatusDisplay) {
            StatusDisplay->UpdatePage(page, page - first + 1, sheets);
            if (StatusDisplay->CancelRequested())
                break;
        }
        RenderedPage rendered;
        QString failure;
        runBeside(printPool(), [&] {
            try {
                rendered = renderFaxPage(path, page, {});
            } catch (const std::exception &e) {
                failure = QString::fromUtf8(e.what());
            }
        });
        if (!failure.isEmpty()) {
            painter.end();
            throw FaxError(FaxErrorKind::BadFormat,
                           QStringLiteral("%1 第 %2 页无法打印：%3").arg(name).arg(page).arg(failure));
        }
        if (page > first)
            printer.newPage();
        const PrintTagValues tags{name, page, m_pageCount, when};
        PrintedPage sheet;
        sheet.image = rendered.image;
        sheet.fine = rendered.fine;
        sheet.wide = rendered.wide;
        if (PrintHeader)
            sheet.header = expandPrintTags(FaxHeader, tags);
        if (PrintFooter)
            sheet.footer = expandPrintTags(FaxFooter, tags);
        const QRectF area(QPointF(0, 0), QSizeF(printer.width(), printer.height()));
        drawPrintedPage(painter, area, sheet, HeaderFont);
        ++m_sheets;
        if (StatusDisplay && StatusDisplay->CancelRequested())
            break;
    }
    painter.end();
}

} // namespace tollvane::fax::ui
