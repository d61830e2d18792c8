#include "fax/ui/Tfaxconverfrm.h"

#include "fax/FaxError.h"
#include "fax/ui/Tfaxmainfrm.h"
#include "platform/ErrorReport.h"
#include "platform/FileUtil.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include <stdexcept>

namespace tollvane::fax::ui {

namespace {
const QString kLaidOutFile = QStringLiteral("tmp.cz");
const QString kConvertedFile = QStringLiteral("tmp.fax");
constexpr qint64 kEventsEveryMs = 10;

// A number box read as the platform reads a whole number: blanks around it allowed,
// anything else raises the conversion error the error report shows.
int wholeNumber(const QLineEdit *box)
{
    bool ok = false;
    const int value = box->text().trimmed().toInt(&ok, 10);
    if (!ok)
        throw std::invalid_argument(
            QStringLiteral("'%1' is not a valid integer value").arg(box->text()).toStdString());
    return value;
}

QString pointSizeText(const QFont &font)
{
    const double points = font.pointSizeF();
    return points > 0 ? QString::number(points) : QString();
}
} // namespace

Tfaxconverfrm::Tfaxconverfrm(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("faxconverfrm"));
    setWindowTitle(QStringLiteral("传真文件格式转换"));
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    QFont song(QStringLiteral("宋体"));
    song.setPixelSize(12);
    setFont(song);
    setFixedSize(329, 178);
    buildControls();

    FontDialog1Font = QFont(QStringLiteral("MS Sans Serif"));
    FontDialog1Font.setPointSize(8);
    FontDialog1Font.setBold(true);
    ApdFaxConverter1.InputDocumentType = idTextEx;
    QFont enh(QStringLiteral("MS Sans Serif"));
    enh.setPointSize(8);
    ApdFaxConverter1.EnhFont = enh;
    ApdFaxConverter1.OnStatus = [this](const ConverterStatus &status, bool &abort) {
        ApdFaxConverter1Status(status, abort);
    };

    runOpenDialog = [this] {
        if (!m_openDialog) {
            m_openDialog = new QFileDialog(this);
            m_openDialog->setFileMode(QFileDialog::ExistingFile);
            m_openDialog->setNameFilter(QStringLiteral("文本文件(*.txt)"));
        }
        if (!m_openChoice.isEmpty())
            m_openDialog->selectFile(m_openChoice);
        if (m_openDialog->exec() == QDialog::Accepted && !m_openDialog->selectedFiles().isEmpty())
            m_openChoice = m_openDialog->selectedFiles().constFirst();
        return m_openChoice;
    };
    runFontDialog = [this](QFont &font) {
        // The dialog lists installed faces only: a Windows name ("MS Sans Serif") is shown
        // as the face that draws it, or the dialog would open on an unrelated one.
        QFont initial = font;
        initial.setFamily(QFontInfo(font).family());
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, initial, this);
        if (ok)
            font = chosen;
    };
    showMessage = [this](const QString &caption, const QString &text) {
        QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok, this);
        box.exec();
    };

    const auto click = [this](QPushButton *b, void (Tfaxconverfrm::*handler)()) {
        connect(b, &QPushButton::clicked, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    click(Button2, &Tfaxconverfrm::Button2Click);
    click(Button1, &Tfaxconverfrm::Button1Click);
    click(Button3, &Tfaxconverfrm::Button3Click);
    click(Button4, &Tfaxconverfrm::Button4Click);
}

Tfaxconverfrm::~Tfaxconverfrm() = default;

void Tfaxconverfrm::buildControls()
{
    const auto label = [](QWidget *parent, const QString &text, int x, int y, int w = -1) {
        auto *l = new QLabel(text, parent);
        l->move(x, y);
        if (w > 0)
            l->resize(w, 14);
        else
            l->adjustSize();
        return l;
    };
    const auto edit = [](QWidget *parent, const QString &text, int x, int y, int w) {
        auto *e = new QLineEdit(text, parent);
        e->setGeometry(x, y, w, 21);
        return e;
    };
    const auto button = [this](const QString &text, int x, int y, int w, int h) {
        auto *b = new QPushButton(text, this);
        b->setGeometry(x, y, w, h);
        return b;
    };

    GroupBox1 = new QGroupBox(QStringLiteral("传真文件名"), this);
    GroupBox1->setGeometry(8, 4, 313, 50);
    Edit1 = edit(GroupBox1, QString(), 10, 20, 262);
    Button2 = button(QStringLiteral("O"), 8 + 278, 4 + 20, 25, 21);

    GroupBox2 = new QGroupBox(QStringLiteral("传真页格式"), this);
    GroupBox2->setGeometry(8, 58, 313, 80);
    Label2 = label(GroupBox2, QStringLiteral("左边距："), 10, 24);
    Edit2 = edit(GroupBox2, QStringLiteral("50"), 58, 20, 40);
    Label1 = label(GroupBox2, QStringLiteral("上边距："), 110, 24);
    Edit3 = edit(GroupBox2, QStringLiteral("0"), 158, 20, 40);
    Label9 = label(GroupBox2, QStringLiteral("页行数："), 210, 24);
    Edit6 = edit(GroupBox2, QStringLiteral("60"), 258, 20, 44);
    Button1 = button(QStringLiteral("字体"), 8 + 10, 58 + 48, 52, 23);
    Label7 = label(GroupBox2, QStringLiteral("字型："), 72, 54);
    Label5 = label(GroupBox2, QString(), 106, 54, 106);
    Label8 = label(GroupBox2, QStringLiteral("大小："), 214, 54);
    Label6 = label(GroupBox2, QString(), 248, 54, 56);

    Meter = new QProgressBar(this);
    Meter->setGeometry(8, 148, 168, 20);
    Meter->setRange(0, 100);
    Meter->setValue(0);
    Meter->setTextVisible(false);
    Button3 = button(QStringLiteral("转换"), 184, 146, 64, 24);
    Button4 = button(QStringLiteral("退出"), 257, 146, 64, 24);

    setTabOrder(Edit1, Button2);
    setTabOrder(Button2, Edit2);
    setTabOrder(Edit2, Edit3);
    setTabOrder(Edit3, Edit6);
    setTabOrder(Edit6, Button1);
    setTabOrder(Button1, Button3);
    setTabOrder(Button3, Button4);
}

void Tfaxconverfrm::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    guarded([this] { FormShow(); });
}

void Tfaxconverfrm::FormShow()
{
    Edit1->clear();
    Meter->setValue(0);
    // Centred over the main window (over the screen while it has none).
    QRect over = m_mainWindow ? m_mainWindow->frameGeometry() : QRect();
    if (over.isEmpty() && screen())
        over = screen()->availableGeometry();
    if (!over.isEmpty())
        move(over.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
}

void Tfaxconverfrm::Button2Click()
{
    const QString name = runOpenDialog();
    if (!name.isEmpty())
        Edit1->setText(name);
}

void Tfaxconverfrm::Button1Click()
{
    runFontDialog(FontDialog1Font);
    Label5->setText(FontDialog1Font.family());
    Label6->setText(pointSizeText(FontDialog1Font));
    ApdFaxConverter1.EnhFont = FontDialog1Font;
    RichEdit1.font = FontDialog1Font;
}

QString Tfaxconverfrm::resultName() const
{
    return QStringLiteral("%1/%2.fax")
        .arg(QLatin1String(files::kSendBoxFolder), QFileInfo(Edit1->text()).completeBaseName());
}

void Tfaxconverfrm::Button3Click()
{
    // Events run while the lines are written and the pages drawn; a second click then
    // would write the same intermediate files from two conversions.
    if (m_converting || Edit1->text().isEmpty())
        return;
    const int left = wholeNumber(Edit2);
    const int top = wholeNumber(Edit3);
    const int lines = wholeNumber(Edit6);
    ApdFaxConverter1.settings.LeftMargin = left;
    ApdFaxConverter1.settings.TopMargin = top;
    ApdFaxConverter1.settings.LinesPerPage = lines;

    // A file that cannot be read is said so: converting the text held from before under
    // this file's name would put a wrong fax in the unsent box as a success.
    // A file that is not text (a picture, a program) is refused: laid out as text it
    // would fill the unsent box with thousands of pages of noise.
    const QString source = Edit1->text();
    try {
        RichEdit1.LoadFromFile(source);
    } catch (const FaxError &e) {
        showMessage(QStringLiteral("传真："), e.kind() == FaxErrorKind::BadFormat
                                                  ? QStringLiteral("不是文本文件，没有转换：%1").arg(source)
                                                  : QStringLiteral("无法读取文本文件：%1").arg(e.message()));
        return;
    }

    struct Converting {
        Tfaxconverfrm &form;
        explicit Converting(Tfaxconverfrm &f) : form(f)
        {
            form.m_converting = true;
            form.Button3->setEnabled(false);
            QApplication::setOverrideCursor(Qt::WaitCursor);
        }
        ~Converting()
        {
            QApplication::restoreOverrideCursor();
            form.Button3->setEnabled(true);
            form.m_converting = false;
        }
    } converting(*this);

    {
        QFile probe(kLaidOutFile);
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return;
    }
    // Laying out a large text takes a while before the converter's own progress starts:
    // the bar first fills with the share of the text laid out, then the conversion runs
    // it again from 0 with its own share of the bytes drawn. Events run when the bar
    // moves and every few milliseconds, not before each of a large text's millions of
    // lines, where letting them run cost a third of the layout's time.
    const qint64 total = RichEdit1.sizeInBytes();
    int shown = -1;
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    RichEdit1.WriteLines(kLaidOutFile, [this, total, &shown, &sinceEvents](qint64 laidOut) {
        const int share = total > 0 ? int(laidOut * 100 / total) : 0;
        if (share == shown && sinceEvents.elapsed() < kEventsEveryMs)
            return;
        shown = share;
        Meter->setValue(share);
        QCoreApplication::processEvents();
        sinceEvents.start();
    });
    Meter->setValue(100);

    ApdFaxConverter1.SetDocumentFile(kLaidOutFile);
    ApdFaxConverter1.OutFileName = kConvertedFile;
    ApdFaxConverter1.ConvertDocument();
    showMessage(QStringLiteral("传真："), QStringLiteral("转换成功！"));

    const QString result = resultName();
    const bool existed = QFile::exists(result);
    const bool renamed = QFile::rename(kConvertedFile, result);
    QFile::remove(kLaidOutFile);
    QFile::remove(kConvertedFile);

    if (!m_workspace)
        return;
    m_workspace->CloseFaxPage();
    m_workspace->ComboBox1Click();
    m_workspace->ShowFaxFile(result);
    if (!renamed && existed)
        m_workspace->setStatus(QStringLiteral("  传真文件 %1 已存在，显示的是原有文件，新转换的页已删除")
                                   .arg(QFileInfo(result).fileName()));
}

void Tfaxconverfrm::Button4Click()
{
    close();
}

void Tfaxconverfrm::ApdFaxConverter1Status(const ConverterStatus &status, bool &abort)
{
    abort = false;
    if (status.bytesToConvert != 0)
        Meter->setValue(int(status.bytesConverted * 100 / status.bytesToConvert));
}

} // namespace tollvane::fax::ui
