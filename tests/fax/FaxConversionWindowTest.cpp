#include "fax/FaxWorkspaceFixture.h"

#include "fax/FaxError.h"
#include "fax/FaxReader.h"
#include "fax/FaxTestSupport.h"
#include "fax/ui/Tfaxconverfrm.h"
#include "platform/Fonts.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>

namespace tollvane::testing {
namespace {

// The conversion window beside the workspace it shows its result in, with the dialogs
// and message boxes answered by the test.
class ConversionWindow : public WorkspaceTest {
protected:
    ConversionWindow()
    {
        fonts::installSubstitutions();
        c = std::make_unique<fax::ui::Tfaxconverfrm>();
        c->setWorkspace(w.get());
        c->runOpenDialog = [this] { return openAnswer; };
        c->runFontDialog = [this](QFont &font) {
            if (fontAnswer)
                font = *fontAnswer;
        };
        c->showMessage = [this](const QString &caption, const QString &text) {
            messages << caption + QLatin1Char('|') + text;
        };
        c->show();
    }
    ~ConversionWindow() override { c.reset(); }

    // A text file outside the program's folder.
    QString textFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = other.filePath(name);
        WorkFolder::write(path, bytes);
        return path;
    }
    void choose(const QString &path)
    {
        openAnswer = path;
        c->Button2Click();
    }

    QTemporaryDir other;
    std::unique_ptr<fax::ui::Tfaxconverfrm> c;
    QString openAnswer;
    std::optional<QFont> fontAnswer;
    QStringList messages;
};

TEST_F(ConversionWindow, ControlsAndTheirFirstValues)
{
    EXPECT_EQ(c->windowTitle(), QStringLiteral("传真文件格式转换"));
    EXPECT_EQ(c->size(), QSize(329, 178));
    EXPECT_EQ(c->GroupBox1->title(), QStringLiteral("传真文件名"));
    EXPECT_EQ(c->GroupBox2->title(), QStringLiteral("传真页格式"));
    const std::pair<QLabel *, const char *> labels[] = {
        {c->Label2, "左边距："}, {c->Label1, "上边距："}, {c->Label9, "页行数："}, {c->Label7, "字型："},
        {c->Label8, "大小："},   {c->Label5, ""},         {c->Label6, ""}};
    for (const auto &[label, text] : labels)
        EXPECT_EQ(label->text(), QString::fromUtf8(text));
    EXPECT_EQ(c->Edit2->text(), QStringLiteral("50"));
    EXPECT_EQ(c->Edit3->text(), QStringLiteral("0"));
    EXPECT_EQ(c->Edit6->text(), QStringLiteral("60"));
    EXPECT_EQ(c->Button2->text(), QStringLiteral("O"));
    EXPECT_EQ(c->Button1->text(), QStringLiteral("字体"));
    EXPECT_EQ(c->Button3->text(), QStringLiteral("转换"));
    EXPECT_EQ(c->Button4->text(), QStringLiteral("退出"));
    EXPECT_EQ(c->Meter->value(), 0);
    EXPECT_EQ(c->Meter->maximum(), 100);
    EXPECT_EQ(c->FontDialog1Font.family(), QStringLiteral("MS Sans Serif"));
    EXPECT_TRUE(c->FontDialog1Font.bold());
    EXPECT_EQ(c->ApdFaxConverter1.EnhFont.pointSize(), 8);
    EXPECT_FALSE(c->ApdFaxConverter1.EnhFont.bold());
    EXPECT_EQ(c->RichEdit1.font.pixelSize(), 12);

    // Every showing empties the file name and the bar.
    c->Edit1->setText(QStringLiteral("x.txt"));
    c->Meter->setValue(40);
    c->hide();
    c->show();
    EXPECT_TRUE(c->Edit1->text().isEmpty());
    EXPECT_EQ(c->Meter->value(), 0);
    c->Button4Click();
    EXPECT_FALSE(c->isVisible());
}

TEST_F(ConversionWindow, OpenAndFontButtons)
{
    choose(QStringLiteral("/a/b.txt"));
    EXPECT_EQ(c->Edit1->text(), QStringLiteral("/a/b.txt"));
    choose(QString()); // no name at all: the box keeps what it had
    EXPECT_EQ(c->Edit1->text(), QStringLiteral("/a/b.txt"));

    QFont song(QStringLiteral("宋体"));
    song.setPointSize(14);
    fontAnswer = song;
    c->Button1Click();
    EXPECT_EQ(c->Label5->text(), QStringLiteral("宋体"));
    EXPECT_EQ(c->Label6->text(), QStringLiteral("14"));
    EXPECT_EQ(c->ApdFaxConverter1.EnhFont, song);
    EXPECT_EQ(c->RichEdit1.font, song);
}

TEST_F(ConversionWindow, ConvertsIntoTheUnsentBoxAndTheWorkspaceShowsIt)
{
    QByteArray text;
    for (int i = 1; i <= 61; ++i)
        text += "line " + QByteArray::number(i) + "\r\n";
    choose(textFile(QStringLiteral("report.txt"), text));
    w->SelectBox(fax::ui::fbUnsent);
    std::vector<int> bar;
    QObject::connect(c->Meter, &QProgressBar::valueChanged, [&bar](int v) { bar.push_back(v); });
    c->Button3Click();
    EXPECT_EQ(messages, QStringList{QStringLiteral("传真：|转换成功！")});
    const QString result = QStringLiteral("FAXs/SENDBOX/report.fax");
    ASSERT_TRUE(QFile::exists(result));
    EXPECT_EQ(fax::FaxReader(result).pageCount(), 2);
    EXPECT_FALSE(QFile::exists(QStringLiteral("tmp.cz")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("tmp.fax")));
    EXPECT_EQ(listed(), QStringList{QStringLiteral("report.fax")});
    EXPECT_TRUE(w->FaxViewer1->FileName().endsWith(result));
    EXPECT_TRUE(w->status().contains(QStringLiteral("report.fax")));
    ASSERT_FALSE(bar.empty());
    EXPECT_EQ(bar.back(), 100);
    EXPECT_GT(bar.size(), 1u);

#ifdef TOLLVANE_TOOL
    // The command line makes the same pages from the same text and settings.
    QProcess tool;
    tool.start(QStringLiteral(TOLLVANE_TOOL),
               {QStringLiteral("text-to-fax"), other.filePath(QStringLiteral("report.txt")),
                other.filePath(QStringLiteral("tool.fax"))});
    ASSERT_TRUE(tool.waitForFinished(60000));
    ASSERT_EQ(tool.exitCode(), 0);
    EXPECT_EQ(fax::test::withoutCreationTime(WorkFolder::read(other.filePath(QStringLiteral("tool.fax")))),
              fax::test::withoutCreationTime(WorkFolder::read(result)));
#endif
}

TEST_F(ConversionWindow, TheBarFillsWhileALargeTextIsLaidOutWithEventsRunning)
{
    QByteArray text;
    while (text.size() < 1200 * 1024)
        text += "a line of a long letter, number " + QByteArray::number(text.size()) + "\r\n";
    choose(textFile(QStringLiteral("long.txt"), text));

    // The layout step is watched up to the converter's start, which stops it there.
    bool converting = false;
    c->ApdFaxConverter1.OnStatus = [&converting](const fax::ConverterStatus &, bool &abort) {
        converting = true;
        abort = true;
    };
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(0);
    std::vector<std::pair<int, int>> bar; // value, ticks so far
    QObject::connect(c->Meter, &QProgressBar::valueChanged, [&](int v) {
        if (!converting)
            bar.emplace_back(v, ticks);
    });
    EXPECT_THROW(c->Button3Click(), fax::FaxError);

    ASSERT_GE(bar.size(), 4u);
    for (std::size_t i = 1; i < bar.size(); ++i) {
        EXPECT_GT(bar[i].first, bar[i - 1].first);
        EXPECT_GT(bar[i].second, bar[i - 1].second) << "no events ran before step " << i;
    }
    EXPECT_GT(bar.front().first, 0);
    EXPECT_EQ(bar.back().first, 100);
    EXPECT_TRUE(c->Button3->isEnabled());
}

TEST_F(ConversionWindow, AnExistingResultIsKeptAndTheStatusSaysSo)
{
    fax(QStringLiteral("FAXs/SENDBOX/notes.fax"), 3);
    const QByteArray before = WorkFolder::read(QStringLiteral("FAXs/SENDBOX/notes.fax"));
    choose(textFile(QStringLiteral("notes.txt"), "new text\r\n"));
    c->Button3Click();
    EXPECT_EQ(WorkFolder::read(QStringLiteral("FAXs/SENDBOX/notes.fax")), before);
    EXPECT_FALSE(QFile::exists(QStringLiteral("tmp.fax")));
    EXPECT_EQ(w->FaxViewer1->PageTotal(), 3);
    EXPECT_TRUE(w->status().contains(QStringLiteral("已存在"))) << w->status().toStdString();
}

TEST_F(ConversionWindow, BadInputConvertsNothing)
{
    // No file name: nothing happens.
    c->Button3Click();
    EXPECT_TRUE(messages.isEmpty());

    // A number box that is not a whole number raises the conversion error.
    choose(textFile(QStringLiteral("a.txt"), "x\r\n"));
    for (QLineEdit *box : {c->Edit2, c->Edit3, c->Edit6}) {
        const QString kept = box->text();
        box->setText(QStringLiteral("1.5"));
        try {
            c->Button3Click();
            ADD_FAILURE() << "no error";
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), "'1.5' is not a valid integer value");
        }
        box->setText(kept);
    }
    EXPECT_FALSE(QFile::exists(QStringLiteral("tmp.cz")));

    // A file gone since it was chosen is said so, and no page is made from old text.
    choose(other.filePath(QStringLiteral("gone.txt")));
    c->Button3Click();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("传真：|无法读取文本文件")))
        << messages[0].toStdString();
    EXPECT_FALSE(QFile::exists(QStringLiteral("FAXs/SENDBOX/gone.fax")));
    EXPECT_FALSE(QFile::exists(QStringLiteral("tmp.cz")));

    // A file that is not text is refused and leaves the unsent box as it was.
    fax(QStringLiteral("FAXs/SENDBOX/photo.fax"), 1);
    const QByteArray kept = WorkFolder::read(QStringLiteral("FAXs/SENDBOX/photo.fax"));
    QByteArray png("\x89PNG\r\n\x1A\n");
    for (int i = 0; png.size() < 5000; ++i)
        png += char(i * 7919 % 251);
    const QString photo = textFile(QStringLiteral("photo.txt"), png);
    choose(photo);
    c->Button3Click();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1], QStringLiteral("传真：|不是文本文件，没有转换：") + photo);
    EXPECT_EQ(WorkFolder::read(QStringLiteral("FAXs/SENDBOX/photo.fax")), kept);
    EXPECT_FALSE(QFile::exists(QStringLiteral("tmp.cz")));
    EXPECT_EQ(c->Meter->value(), 0);
}

} // namespace
} // namespace tollvane::testing
