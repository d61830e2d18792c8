#include "app/AppFixture.h"

#include "app/AboutWindow.h"
#include "app/AppStyle.h"
#include "app/AppWindows.h"
#include "app/GreetingRecorder.h"
#include "app/GreetingWave.h"
#include "contacts/ui/Ttxlfrm.h"
#include "fax/ui/TDrawForm.h"
#include "fax/ui/TApdFaxViewer.h"
#include "fax/ui/Tfaxconverfrm.h"
#include "fax/ui/Tfaxmainfrm.h"
#include "platform/Fonts.h"
#include "records/ui/Tsetfrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QtEndian>

using namespace tollvane;
using tollvane::testing::MainWindowTest;
using tollvane::testing::MessageBoxAnswerer;
using tollvane::testing::WorkFolder;

namespace {

// Catches what the program hands to the desktop to open.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    explicit UrlCatcher(const QStringList &schemes) : m_schemes(schemes)
    {
        for (const QString &s : m_schemes)
            QDesktopServices::setUrlHandler(s, this, "open");
    }
    ~UrlCatcher() override
    {
        for (const QString &s : m_schemes)
            QDesktopServices::unsetUrlHandler(s);
    }
    QList<QUrl> opened;
    Q_INVOKABLE void open(const QUrl &url) { opened << url; }

private:
    QStringList m_schemes;
};

class ToolsTest : public MainWindowTest {};

TEST_F(ToolsTest, ToolbarHasThirteenButtonsInOrder)
{
    app::Tmainfrm &w = createMain();
    const struct {
        QToolButton *button;
        const char *name;
        const char *caption;
        const char *hint;
    } want[] = {
        {w.ToolButton1, "ToolButton1", "开始呼叫", "开始呼叫"},
        {w.ToolButton2, "ToolButton2", "挂断呼叫", ""},
        {w.cmdrec, "cmdrec", "立即录音", "通话时即时录音键"},
        {w.ToolButton3, "ToolButton3", "参数设置", ""},
        {w.ToolButton8, "ToolButton8", "分组管理", ""},
        {w.ToolButton4, "ToolButton4", "通 讯 录", ""},
        {w.ToolButton16, "ToolButton16", "传真模式", ""},
        {w.ToolButton7, "ToolButton7", "制作留言", ""},
        {w.ToolButton17, "ToolButton17", "语音格式", ""},
        {w.ToolButton6, "ToolButton6", "回放留言", ""},
        {w.ToolButton5, "ToolButton5", "关于软件", ""},
        {w.ToolButton14, "ToolButton14", "操作说明", "操作说明"},
        {w.ToolButton10, "ToolButton10", "退出程序", ""},
    };
    // Left to right as the toolbar holds them.
    QList<QToolButton *> inBar;
    for (QAction *a : w.ToolBar1->actions())
        if (auto *b = qobject_cast<QToolButton *>(w.ToolBar1->widgetForAction(a)))
            inBar << b;
    ASSERT_EQ(inBar.size(), 13);
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(inBar[i], want[i].button) << i;
        EXPECT_EQ(inBar[i]->objectName(), QString::fromLatin1(want[i].name));
        EXPECT_EQ(inBar[i]->text(), QString::fromUtf8(want[i].caption));
        EXPECT_EQ(inBar[i]->toolTip(), QString::fromUtf8(want[i].hint));
        EXPECT_EQ(inBar[i]->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        EXPECT_FALSE(inBar[i]->icon().pixmap(32, 32).isNull()) << want[i].name;
    }
    EXPECT_EQ(w.ToolBar1->iconSize(), QSize(32, 32));
}

TEST_F(ToolsTest, EveryToolbarButtonShowsAtTheWindowsOpeningSize)
{
    // With the program's style and font: none of the thirteen may open hidden behind the
    // toolbar's overflow arrow.
    app::installAppStyle();
    fonts::useUnhintedText();
    app::Tmainfrm &w = showMain();
    QApplication::processEvents();
    for (QAction *a : w.ToolBar1->actions())
        if (auto *b = qobject_cast<QToolButton *>(w.ToolBar1->widgetForAction(a))) {
            EXPECT_TRUE(b->isVisible()) << b->text().toStdString();
            EXPECT_LE(b->geometry().right(), w.ToolBar1->width()) << b->text().toStdString();
        }
}

TEST_F(ToolsTest, EachAddressBookClickOpensOneMore)
{
    app::Tmainfrm &w = showMain();
    const auto openBooks = [] {
        int n = 0;
        for (QWidget *top : QApplication::topLevelWidgets())
            if (dynamic_cast<contacts::ui::Ttxlfrm *>(top) && top->isVisible())
                ++n;
        return n;
    };
    const int before = openBooks();
    for (int i = 1; i <= 3; ++i) {
        w.ToolButton4->click();
        EXPECT_EQ(openBooks(), before + i);
        EXPECT_EQ(w.addressBooks().size(), static_cast<size_t>(i));
    }
    for (const auto &book : w.addressBooks())
        delete book.data();
}

TEST_F(ToolsTest, InstructionsOpenReadmeWithTheDesktop)
{
    UrlCatcher catcher({QStringLiteral("file")});
    app::Tmainfrm &w = createMain();
    w.ToolButton14->click();
    ASSERT_EQ(catcher.opened.size(), 1);
    EXPECT_EQ(catcher.opened.first(), QUrl::fromLocalFile(QDir::current().absoluteFilePath("readme.txt")));
}

TEST_F(ToolsTest, FaxModeReleasesTheLineToTheFaxWorkspace)
{
    app::Tmainfrm &w = showMain();
    settle();
    QWidget fax;
    app::MainWindowLinks links;
    links.faxmainfrm = &fax;
    w.setLinks(links);
    w.ToolButton16->click();
    EXPECT_TRUE(fax.isVisible());
    EXPECT_EQ(w.CallMode, app::cmReleased);
    EXPECT_FALSE(w.ApdTapiDevice1->EnableVoice());
    EXPECT_FALSE(w.ApdTapiDevice1->WaitingForCall);
    EXPECT_EQ(w.ApdTapiDevice1->CallState(), 0);
}

TEST_F(ToolsTest, FaxModeAndBackHandTheLineToTheWorkspaceAndReturnIt)
{
    m_main.reset();
    app::AppWindows windows;
    app::Tmainfrm &w = *windows.mainfrm;
    w.show();
    settle();
    ASSERT_TRUE(w.ApdTapiDevice1->WaitingForCall);
    auto *fax = static_cast<fax::ui::Tfaxmainfrm *>(windows.faxmainfrm);
    w.ToolButton16->click();
    EXPECT_TRUE(fax->isVisible());
    EXPECT_FALSE(w.ApdTapiDevice1->EnableVoice());
    EXPECT_FALSE(w.ApdTapiDevice1->WaitingForCall);
    EXPECT_EQ(fax->ApdTapiDevice1->SelectedDevice(), w.ApdTapiDevice1->SelectedDevice());
    fax->ToolButton16->click();
    EXPECT_FALSE(fax->isVisible());
    EXPECT_TRUE(w.ApdTapiDevice1->EnableVoice());
    EXPECT_TRUE(waitUntil([&] { return w.ApdTapiDevice1->WaitingForCall; }, 5000));
    EXPECT_TRUE(m_lines.errors.isEmpty()) << m_lines.errors.join('\n').toStdString();
}

TEST_F(ToolsTest, ModalButtonsWaitUntilTheirWindowIsHidden)
{
    app::Tmainfrm &w = showMain();
    QWidget settings, groups;
    app::MainWindowLinks links;
    links.setfrm = &settings;
    links.departfrm = &groups;
    w.setLinks(links);
    for (auto [button, window] : {std::pair{w.ToolButton3, &settings}, std::pair{w.ToolButton8, &groups}}) {
        bool wasModal = false;
        QTimer::singleShot(0, window, [&wasModal, window] {
            wasModal = window->isVisible() && window->isModal();
            window->hide();
        });
        button->click();
        EXPECT_TRUE(wasModal);
        EXPECT_FALSE(window->isVisible());
    }
}

TEST_F(ToolsTest, AboutLinksChangeColourUnderTheMouse)
{
    app::Taboutfrm about;
    EXPECT_EQ(about.windowTitle(), QStringLiteral("关于软件"));
    for (QLabel *link : {about.Label4, about.Label5}) {
        EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::red));
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(link, &enter);
        EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::green));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(link, &leave);
        EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::red));
    }
}

TEST_F(ToolsTest, AboutOpensItsLinksAndClosesOnAClickElsewhere)
{
    UrlCatcher catcher({QStringLiteral("mailto"), QStringLiteral("https")});
    app::Taboutfrm about;
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    QTest::mouseClick(about.Label4, Qt::LeftButton);
    QTest::mouseClick(about.Label5, Qt::LeftButton);
    EXPECT_TRUE(about.isVisible());
    EXPECT_EQ(catcher.opened, (QList<QUrl>{about.mailUrl(), about.webUrl()}));
    EXPECT_EQ(about.mailUrl().scheme(), QStringLiteral("mailto"));
    QTest::mouseClick(&about, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_FALSE(about.isVisible());
}

TEST(GreetingWave, IsLineVoiceFormatWithEighteenByteFormatChunk)
{
    WorkFolder folder;
    QByteArray pcm;
    for (qint16 s : {0, 1000, -1000, 32767})
        pcm.append(reinterpret_cast<const char *>(&s), 2);
    pcm.append('\x7f'); // half a sample is left out
    app::writeGreetingWave(QStringLiteral("g.wav"), pcm);
    const QByteArray f = WorkFolder::read(QStringLiteral("g.wav"));
    ASSERT_EQ(f.size(), 12 + 8 + 18 + 8 + 8);
    const auto u16 = [&f](int at) { return qFromLittleEndian<quint16>(f.constData() + at); };
    const auto u32 = [&f](int at) { return qFromLittleEndian<quint32>(f.constData() + at); };
    EXPECT_EQ(f.left(4), "RIFF");
    EXPECT_EQ(u32(4), static_cast<quint32>(f.size() - 8));
    EXPECT_EQ(f.mid(8, 8), "WAVEfmt ");
    EXPECT_EQ(u32(16), 18u);
    EXPECT_EQ(u16(20), 1);     // PCM
    EXPECT_EQ(u16(22), 1);     // mono
    EXPECT_EQ(u32(24), 8000u); // samples per second
    EXPECT_EQ(u32(28), 16000u);
    EXPECT_EQ(u16(32), 2);
    EXPECT_EQ(u16(34), 16);
    EXPECT_EQ(u16(36), 0);
    EXPECT_EQ(f.mid(38, 4), "data");
    EXPECT_EQ(u32(42), 8u);
    EXPECT_EQ(f.mid(46), pcm.left(8));
}

TEST_F(ToolsTest, GreetingRecorderOpensWithoutWaitingAndSaves)
{
    app::Tmainfrm &w = showMain();
    w.ToolButton7->click();
    auto *recorder = w.findChild<app::GreetingRecorder *>();
    ASSERT_NE(recorder, nullptr);
    EXPECT_TRUE(recorder->isVisible());
    EXPECT_EQ(recorder->windowTitle(), QStringLiteral("制作留言"));
    EXPECT_FALSE(recorder->saveButton->isEnabled()); // nothing recorded yet
    recorder->setRecordingForTesting(QByteArray(1600, '\0'));
    EXPECT_TRUE(recorder->saveButton->isEnabled());
    recorder->saveTo(QStringLiteral("mine.wav"));
    EXPECT_EQ(QFileInfo(QStringLiteral("mine.wav")).size(), 46 + 1600);
    w.ToolButton7->click(); // the same recorder again
    EXPECT_EQ(w.findChildren<app::GreetingRecorder *>().size(), 1);
}

TEST_F(ToolsTest, TheWorkspaceOpensTheDesignerAndListsTheFaxPageItMakes)
{
    m_main.reset();
    fonts::installSubstitutions();
    app::AppWindows windows;
    auto *faxmain = static_cast<fax::ui::Tfaxmainfrm *>(windows.faxmainfrm);
    auto *draw = static_cast<fax::ui::TDrawForm *>(windows.DrawForm);
    faxmain->SelectBox(2);
    faxmain->ToolButton18Click(); // 制 作
    ASSERT_TRUE(draw->isVisible());
    draw->ToolButton2Click();
    draw->askFaxName = [](QWidget *) { return QStringLiteral("x"); };
    draw->ToolButton5Click();
    EXPECT_EQ(draw->windowTitle(), QStringLiteral("已成功生成传真页！"));
    draw->ToolButton8Click(); // 传真主窗口
    EXPECT_FALSE(draw->isVisible());
    EXPECT_EQ(faxmain->ComboBox1->currentIndex(), 0);
    ASSERT_EQ(faxmain->ListBox1->count(), 1);
    EXPECT_EQ(faxmain->ListBox1->item(0)->text(), QStringLiteral("x.fax"));
}

TEST_F(ToolsTest, TheWorkspaceOpensTheConverterAndShowsTheFaxPagesItMakes)
{
    m_main.reset();
    fonts::installSubstitutions();
    app::AppWindows windows;
    auto *faxmain = static_cast<fax::ui::Tfaxmainfrm *>(windows.faxmainfrm);
    auto *conver = static_cast<fax::ui::Tfaxconverfrm *>(windows.faxconverfrm);
    QTemporaryDir elsewhere;
    const QString text = elsewhere.filePath(QStringLiteral("memo.txt"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("备忘\r\n").toUtf8());
    }
    faxmain->ToolButton17Click(); // 转 换
    ASSERT_TRUE(conver->isVisible());
    conver->runOpenDialog = [text] { return text; };
    conver->showMessage = [](const QString &, const QString &) {};
    conver->Button2Click();
    conver->Button3Click();
    ASSERT_EQ(faxmain->ListBox1->count(), 1);
    EXPECT_EQ(faxmain->ListBox1->item(0)->text(), QStringLiteral("memo.fax"));
    EXPECT_TRUE(faxmain->FaxViewer1->FileName().endsWith(QStringLiteral("FAXs/SENDBOX/memo.fax")));
}

TEST_F(ToolsTest, ProgramWindowsAreCreatedInOrderAndOnlyTheMainOneShows)
{
    m_main.reset();
    app::AppWindows windows;
    QStringList titles;
    for (QWidget *window : windows.inOrder())
        titles << window->windowTitle();
    EXPECT_EQ(titles, (QStringList{"Tollvane", "分组标签", "关于软件", "参数设置", "来电显示", "录音回顾",
                                   "模拟传真机——收、发、阅模块", "来电日志信息", "传真文件格式转换", "发送传真", "传真工程文件制作", "号码查寻：", "音乐列表", "去电日志信息", "语音格式转换"}));
    windows.mainfrm->show();
    for (QWidget *window : windows.inOrder())
        EXPECT_EQ(window->isVisible(), window == windows.mainfrm) << window->windowTitle().toStdString();

    // The settings window's silence filter drives the main window's at once.
    auto *settings = static_cast<records::Tsetfrm *>(windows.setfrm);
    settings->CheckBox5->setChecked(true);
    EXPECT_EQ(windows.mainfrm->SilenceFilter, 1);
    settings->CheckBox5->setChecked(false);
    EXPECT_EQ(windows.mainfrm->SilenceFilter, 0);
}

} // namespace

#include "MainWindowToolsTest.moc"
