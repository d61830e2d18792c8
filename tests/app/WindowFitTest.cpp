// What a user sees of the windows beyond their contents: Qt's own texts in Chinese,
// whose window each one is, where it opens and opens again, row heights, and the file
// dialogs. Offscreen: the window manager's side is looked at under a real X server.
#include "app/AppStyle.h"
#include "app/VoiceReviewWindow.h"
#include "contacts/ui/ReportList.h"
#include "contacts/ui/Tfindfrm.h"
#include "contacts/ui/Ttxlfrm.h"
#include "line/service/SoundService.h"
#include "line/service/WaveDevice.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/QtTranslations.h"
#include "platform/ui/WindowPlacement.h"
#include "records/WorkFolder.h"
#include "records/ui/LogWindow.h"
#include "records/ui/Tsetfrm.h"
#include "voiceconv/ui/TPcmcovfrm.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QHeaderView>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTreeView>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tollvane;
using tollvane::testing::WorkFolder;

namespace {

TEST(QtTexts, AreChineseWhateverTheDesktopsLanguage)
{
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_zh_CN.qm")))
        GTEST_SKIP() << "Qt's translations are not installed (Debian package qt6-translations-l10n)";
    ASSERT_TRUE(ui::installQtChineseTranslations());
    EXPECT_TRUE(ui::installQtChineseTranslations()) << "a second call keeps the one installed";
    // The labels of the file dialogs and the buttons of message boxes.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QString::fromUtf8("查找范围："));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Open"), QString::fromUtf8("打开"));
    QMessageBox box(QMessageBox::Warning, QStringLiteral("提示："), QStringLiteral("x"), QMessageBox::Ok);
    EXPECT_NE(box.button(QMessageBox::Ok)->text().remove(QLatin1Char('&')), QStringLiteral("OK"));
}

// Owned by the main window's window, not on top of every application's.
void expectAboveOwnerOnly(QWidget *window, QWidget *owner)
{
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    EXPECT_FALSE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(window->windowType(), Qt::Dialog) << "only dialogs are made transient on X11";
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_EQ(window->windowHandle()->transientParent(), owner->windowHandle());
    window->hide();
}

TEST(WindowOwners, ReviewSearchAndAddressBookStayAboveTheMainWindowOnly)
{
    WorkFolder folder;
    QWidget main;
    main.resize(600, 400);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));

    line::SoundService sound(line::kNullWaveDevice);
    app::Tvoicefrm review(&main, &sound);
    expectAboveOwnerOnly(&review, &main);
    EXPECT_TRUE(review.windowFlags() & Qt::WindowMinimizeButtonHint) << "its frame keeps its buttons";
    contacts::ui::Tfindfrm find(&main);
    expectAboveOwnerOnly(&find, &main);
    std::unique_ptr<contacts::ui::Ttxlfrm> book(contacts::ui::Ttxlfrm::open({}, {}, contacts::kSettingsFileName, &main));
    EXPECT_EQ(book->parentWidget(), nullptr) << "the application's, as before";
    EXPECT_TRUE(book->windowFlags() & Qt::WindowMaximizeButtonHint);
    expectAboveOwnerOnly(book.get(), &main);
}

// A window shown, moved by the user, hidden and shown again opens where it was; the
// first showing centres it on its owner (or the screen).
TEST(WindowPlaces, FirstShowingCentresLaterShowingsKeepThePlace)
{
    WorkFolder folder;
    QWidget main;
    main.setGeometry(100, 120, 700, 500);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    line::SoundService sound(line::kNullWaveDevice);

    struct Case {
        const char *name;
        std::function<std::unique_ptr<QWidget>()> make;
        bool onOwner;
    };
    const Case cases[] = {
        {"录音回顾", [&] { return std::make_unique<app::Tvoicefrm>(&main, &sound); }, true},
        {"参数设置", [&] { return std::make_unique<records::Tsetfrm>(&main); }, true},
        {"语音格式转换", [&] { return std::make_unique<voiceconv::TPcmcovfrm>(&main); }, true},
        {"来电日志信息", [&] { return std::make_unique<records::Tlogfrm>(); }, false},
        {"去电日志信息", [&] { return std::make_unique<records::Toutlogfrm>(); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> w = c.make();
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        const QPoint centre = c.onOwner ? main.frameGeometry().center() : w->screen()->availableGeometry().center();
        EXPECT_LE((w->geometry().center() - centre).manhattanLength(), 4);
        const QPoint moved = w->pos() + QPoint(37, 23);
        w->move(moved);
        for (int again = 0; again < 3; ++again) {
            w->hide();
            QTest::qWait(10);
            w->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
            EXPECT_EQ(w->pos(), moved) << "showing " << again + 2;
        }
        w->hide();
    }
}

TEST(RowHeights, ALineOfTheFontPlusPadding)
{
    app::installAppStyle();
    contacts::ui::ReportList list({QStringLiteral("类    别"), QStringLiteral("电话号码")}, {.gridLines = true});
    QFont bold = list.font();
    bold.setBold(true);
    list.setFont(bold);
    for (const char *category : {"手机(移动)", "手机(联通)"})
        list.addRow({QString::fromUtf8(category), QStringLiteral("13800138000")});
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const int line = QFontMetrics(bold).lineSpacing();
    for (int i = 0; i < list.rowCount(); ++i)
        EXPECT_GE(list.visualItemRect(list.row(i)).height(), line + 4) << i;
}

TEST(FileDialogs, ColumnsFitAndTheCompleterListClosesWithTheDialog)
{
    WorkFolder folder;
    WorkFolder::write(QStringLiteral("ask.wav"), QByteArray(10, 'x'));
    QFileDialog dialog(nullptr, QString(), QDir::currentPath());
    ui::prepareFileDialog(&dialog);
    auto *details = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->header()->sectionResizeMode(0), QHeaderView::Stretch);
    for (int column = 1; column < details->header()->count(); ++column)
        EXPECT_EQ(details->header()->sectionResizeMode(column), QHeaderView::ResizeToContents) << column;

    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    ASSERT_NE(name->completer(), nullptr);
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("as"));
    QAbstractItemView *list = name->completer()->popup();
    // The folder is read in the background: the list opens once its names are in.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            name->completer()->complete();
            return list->isVisible();
        },
        3000));
    // As Enter in the name box ends it.
    static_cast<QDialog &>(dialog).done(QDialog::Accepted);
    EXPECT_FALSE(list->isVisible()) << "a list left open would take the next click";
}

} // namespace
