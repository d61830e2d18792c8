#pragma once

#include <QFont>
#include <QObject>
#include <QString>

#include <memory>

class QPrinter;
class QWidget;

// Prints fax page files through Qt Print Support: one fax page per sheet, fitted into
// the printable area at its true proportions, with a header and a footer line. The
// printer and page range chosen in the print dialog stay for the next print; a new
// file prints all its pages again. Pages are decoded on a worker thread while the
// status window stays usable.
namespace tollvane::fax::ui {

class TApdFaxPrinterStatus;

class TApdFaxPrinter : public QObject {
    Q_OBJECT
public:
    explicit TApdFaxPrinter(QObject *parent = nullptr);
    ~TApdFaxPrinter() override;

    // ---- properties
    QString Caption = QStringLiteral("传真打印机");
    QString FaxHeader = QStringLiteral("FILE: $F");
    QString FaxFooter = QStringLiteral("PAGE: $P of $N");
    bool PrintHeader = true;
    bool PrintFooter = true;
    QFont HeaderFont;
    TApdFaxPrinterStatus *StatusDisplay = nullptr;

    const QString &FileName() const { return m_fileName; }
    // A file other than the current one: reads its page count (FaxError when it is not
    // a fax page file) and sets the range to all of its pages.
    void SetFileName(const QString &path);
    int PageCount() const { return m_pageCount; }
    int FirstPage() const { return m_firstPage; }
    int LastPage() const { return m_lastPage; }
    void SetPageRange(int first, int last);

    // The platform's print dialog (printer, page range, printing to a PDF file); false
    // when the user cancels.
    bool ShowPrintSetup(QWidget *parent = nullptr);
    // Prints the range. Raises an error the user can read when there is nothing to print
    // on (no printer installed and no file chosen), or when a page cannot be read.
    void PrintFile();
    bool Printing() const { return m_printing; }
    // Sheets printed by the last PrintFile.
    int SheetsPrinted() const { return m_sheets; }

    QPrinter &Printer();

private:
    QString m_fileName;
    int m_pageCount = 0;
    int m_firstPage = 1;
    int m_lastPage = 0;
    bool m_printing = false;
    int m_sheets = 0;
    std::unique_ptr<QPrinter> m_printer;
};

} // namespace tollvane::fax::ui
