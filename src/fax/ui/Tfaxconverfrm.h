#pragma once

#include "fax/FaxConverter.h"
#include "fax/FaxTextLayout.h"

#include <QFont>
#include <QPointer>
#include <QWidget>

#include <functional>

class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tollvane::fax::ui {

class Tfaxmainfrm;

// "传真文件格式转换": turns a text file into a fax page file in the unsent box. The text is
// laid out as a word-wrapping edit box 2152 pixels wide lays it out (RichEdit1), the lines
// written to "tmp.cz" in the current folder, and the converter draws them with EnhFont
// into "tmp.fax", which becomes the text file's name with ".fax" in the unsent box; the
// workspace then shows it. Created hidden at start; shown without waiting.
class Tfaxconverfrm : public QWidget {
    Q_OBJECT
public:
    explicit Tfaxconverfrm(QWidget *parent = nullptr);
    ~Tfaxconverfrm() override;

    // The workspace that shows the result, and the window this one is centred over.
    void setWorkspace(Tfaxmainfrm *workspace) { m_workspace = workspace; }
    void setMainWindow(QWidget *window) { m_mainWindow = window; }

    QGroupBox *GroupBox1; // 传真文件名
    QLineEdit *Edit1;     // the text file
    QPushButton *Button2; // O
    QGroupBox *GroupBox2; // 传真页格式
    QLabel *Label2;
    QLineEdit *Edit2; // 左边距
    QLabel *Label1;
    QLineEdit *Edit3; // 上边距
    QLabel *Label9;
    QLineEdit *Edit6;        // 页行数
    QPushButton *Button1;    // 字体
    QLabel *Label7, *Label5; // 字型： and the font's name
    QLabel *Label8, *Label6; // 大小： and its size in points
    QPushButton *Button3;    // 转换
    QPushButton *Button4;    // 退出
    QProgressBar *Meter;
    TextLayoutBuffer RichEdit1;
    FaxConverter ApdFaxConverter1;
    QFont FontDialog1Font; // what the font dialog holds

    // The dialogs wait for a person; tests replace them. The file dialog returns its file
    // name (still the earlier choice after a cancel); the font dialog leaves its font in
    // FontDialog1Font.
    std::function<QString()> runOpenDialog;
    std::function<void(QFont &)> runFontDialog;
    // A plain message box with an OK button.
    std::function<void(const QString &caption, const QString &text)> showMessage;

    void FormShow();
    void Button2Click(); // O
    void Button1Click(); // 字体
    void Button3Click(); // 转换
    void Button4Click(); // 退出
    void ApdFaxConverter1Status(const ConverterStatus &status, bool &abort);

    bool converting() const { return m_converting; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    QString resultName() const;

    QPointer<Tfaxmainfrm> m_workspace;
    QPointer<QWidget> m_mainWindow;
    QFileDialog *m_openDialog = nullptr;
    QString m_openChoice;
    bool m_converting = false;
};

} // namespace tollvane::fax::ui
