// The workspace from the keyboard: choosing a fax in the list with the keys shows it as
// a click does, once per key press and not per file a held key passes; the list's and
// the viewer's menu commands on their usual keys; the focus order.
#include "fax/FaxWorkspaceFixture.h"

#include "fax/ui/TApdFaxViewer.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QTest>

using namespace tollvane;
using tollvane::testing::DialogAnswerer;
using tollvane::testing::WorkspaceTest;

namespace {

class KeysTest : public WorkspaceTest {
protected:
    // Shown and active, as the keyboard needs; `files` one-page faxes in the unsent box.
    void open(int files)
    {
        for (int i = 0; i < files; ++i)
            fax(QStringLiteral("FAXs/SENDBOX/f%1.fax").arg(i));
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        names = listed();
        ASSERT_EQ(names.size(), files);
    }
    // How many times a file was opened into the viewer.
    int opens() const
    {
        return int(std::count_if(w->statusHistory().begin(), w->statusHistory().end(), [](const QString &s) {
            return s.startsWith(QStringLiteral("  查看页 1 到"));
        }));
    }
    QString shown() const { return w->FaxViewer1->FileName().section(QLatin1Char('/'), -1); }
    void key(QEvent::Type type, Qt::Key k, bool repeat)
    {
        QKeyEvent event(type, k, Qt::NoModifier, QString(), repeat);
        QApplication::sendEvent(w->ListBox1, &event);
    }
    QStringList names;
};

TEST_F(KeysTest, MovingKeysShowTheChosenFaxOnce)
{
    open(4);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(w->ListBox1));
    const struct {
        Qt::Key key;
        int row; // where the list stands afterwards
        int opens;
    } steps[] = {
        {Qt::Key_Down, 0, 1}, {Qt::Key_Down, 1, 2},     {Qt::Key_End, 3, 3}, {Qt::Key_Up, 2, 4},
        {Qt::Key_Home, 0, 5}, {Qt::Key_PageDown, 3, 6}, {Qt::Key_End, 3, 6}, // no move, nothing opened again
    };
    for (const auto &step : steps) {
        QTest::keyClick(w->ListBox1, step.key);
        EXPECT_EQ(w->ListBox1->currentRow(), step.row) << step.key;
        EXPECT_EQ(shown(), names[step.row]) << step.key;
        EXPECT_EQ(opens(), step.opens) << step.key;
        EXPECT_EQ(w->status(), QStringLiteral("  查看页 1 到 1 传真文件: ") + names[step.row]);
    }
    // Typing a name's first letters chooses it as well.
    QTest::keyClick(w->ListBox1, Qt::Key_Home);
    QTest::keyClicks(w->ListBox1, names[2]);
    EXPECT_EQ(shown(), names[2]);
}

TEST_F(KeysTest, AHeldKeyOpensOnlyWhereItStops)
{
    open(6);
    key(QEvent::KeyPress, Qt::Key_Down, false);
    EXPECT_EQ(shown(), names[0]);
    const int decodes = w->FaxViewer1->DecodeCount();
    for (int i = 0; i < 3; ++i) {
        key(QEvent::KeyRelease, Qt::Key_Down, true);
        key(QEvent::KeyPress, Qt::Key_Down, true);
    }
    EXPECT_EQ(w->ListBox1->currentRow(), 3);
    EXPECT_EQ(shown(), names[0]);
    EXPECT_EQ(w->FaxViewer1->DecodeCount(), decodes);
    key(QEvent::KeyRelease, Qt::Key_Down, false);
    EXPECT_EQ(shown(), names[3]);
    EXPECT_EQ(opens(), 2);
    // Held and then paused without letting go: shown once the pause is long enough.
    key(QEvent::KeyPress, Qt::Key_Down, false);
    key(QEvent::KeyPress, Qt::Key_Down, true);
    EXPECT_EQ(shown(), names[4]);
    EXPECT_TRUE(waitUntil([this] { return shown() == names[5]; }, 5000));
    key(QEvent::KeyRelease, Qt::Key_Down, false);
    EXPECT_EQ(opens(), 4);
    EXPECT_EQ(w->FaxViewer1->DecodeCount(), decodes + 3);
}

TEST_F(KeysTest, AClickOpensOnceAndEnterAsAClick)
{
    open(3);
    const QRect second = w->ListBox1->visualItemRect(w->ListBox1->item(1));
    QTest::mouseClick(w->ListBox1->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(shown(), names[1]);
    EXPECT_EQ(opens(), 1);
    // Enter opens the entry again, as a click on it does; a held Enter only once.
    w->ZoomPercent = 200;
    key(QEvent::KeyPress, Qt::Key_Return, false);
    key(QEvent::KeyPress, Qt::Key_Return, true);
    EXPECT_EQ(opens(), 2);
    EXPECT_EQ(w->ZoomPercent, 100);
    // A key move pending from a held key is dropped by a click elsewhere.
    key(QEvent::KeyPress, Qt::Key_Up, true);
    const QRect third = w->ListBox1->visualItemRect(w->ListBox1->item(2));
    QTest::mouseClick(w->ListBox1->viewport(), Qt::LeftButton, {}, third.center());
    QTest::qWait(2 * fax::ui::TFaxListBox::kSettleMs);
    EXPECT_EQ(shown(), names[2]);
    EXPECT_EQ(opens(), 3);
}

TEST_F(KeysTest, F2RenamesAndDeleteDeletesTheChosenFile)
{
    open(2);
    QTest::keyClick(w->ListBox1, Qt::Key_Delete); // nothing chosen yet: nothing happens
    EXPECT_EQ(listed().size(), 2);
    QTest::keyClick(w->ListBox1, Qt::Key_Down);
    {
        DialogAnswerer answerer({QStringLiteral("renamed")});
        QTest::keyClick(w->ListBox1, Qt::Key_F2);
        EXPECT_EQ(answerer.prompts, QStringList{"传真文件更名：|请输入传真页新名（不加后缀）："});
    }
    EXPECT_TRUE(QFile::exists("FAXs/SENDBOX/renamed.fax"));
    EXPECT_FALSE(QFile::exists("FAXs/SENDBOX/" + names[0]));
    const QString chosen = w->ListBox1->currentItem()->text();
    // The offscreen platform gives the focus back to no window when a dialog closes.
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    DialogAnswerer answerer;
    QTest::keyClick(w->ListBox1, Qt::Key_Delete);
    EXPECT_TRUE(answerer.messages.isEmpty());
    EXPECT_FALSE(QFile::exists("FAXs/SENDBOX/" + chosen));
    EXPECT_EQ(listed().size(), 1);
    EXPECT_TRUE(w->FaxViewer1->FileName().isEmpty());
    // The menu names the keys.
    EXPECT_EQ(w->RenameItem->shortcut(), QKeySequence(Qt::Key_F2));
    EXPECT_EQ(w->DeleteItem->shortcut(), QKeySequence(QKeySequence::Delete));
}

TEST_F(KeysTest, ViewerSelectsAndCopiesByKey)
{
    open(1);
    QTest::keyClick(w->ListBox1, Qt::Key_Down);
    rendered();
    w->FaxViewer1->setFocus();
    QApplication::clipboard()->clear();
    QTest::keyClick(w->FaxViewer1, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w->FaxViewer1->Selection().size(), w->FaxViewer1->ShownSize());
    QTest::keyClick(w->FaxViewer1, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->image().size(), w->FaxViewer1->ShownSize());
}

TEST_F(KeysTest, TabOrderAndTheBoxByKey)
{
    open(1);
    fax(QStringLiteral("FAXs/SENTBOX/sent.fax"));
    QWidget *const order[] = {w->ComboBox1, w->ListBox1, w->FaxViewer1, w->ToolButton12, w->ToolButton13};
    w->ComboBox1->setFocus();
    for (QWidget *want : order) {
        EXPECT_EQ(QApplication::focusWidget(), want) << want->objectName().toStdString();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // The last button of the second row leads back to the box.
    w->ToolButton16->setFocus();
    QTest::keyClick(w->ToolButton16, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget *>(w->ComboBox1));
    QTest::keyClick(w->ComboBox1, Qt::Key_Down);
    EXPECT_EQ(w->ComboBox1->currentIndex(), 1);
    EXPECT_EQ(listed(), QStringList{"sent.fax"});
}

} // namespace
