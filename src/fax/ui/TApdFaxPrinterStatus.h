#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// The printing component's progress window: which file, which page of how many, and a
// button that stops the print after the page being printed.
namespace tollvane::fax::ui {

class TApdFaxPrinterStatus : public QWidget {
    Q_OBJECT
public:
    explicit TApdFaxPrinterStatus(QWidget *parent = nullptr);

    QString Caption = QStringLiteral("打印状况：");

    // Shows the window centred on the desktop for a print of `pageCount` sheets.
    void StartPrint(const QString &fileName, int pageCount);
    void UpdatePage(int page, int sheet, int sheets);
    void FinishPrint();
    bool CancelRequested() const { return m_cancel; }

    QLabel *FileLabel = nullptr;
    QLabel *PageLabel = nullptr;
    QProgressBar *Progress = nullptr;
    QPushButton *CancelButton = nullptr;

private:
    bool m_cancel = false;
};

} // namespace tollvane::fax::ui
