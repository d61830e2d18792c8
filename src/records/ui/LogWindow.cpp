#include "records/ui/LogWindow.h"

#include "platform/ErrorReport.h"
#include "platform/MessagePump.h"
#include "platform/ui/WindowPlacement.h"
#include "records/CallLog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMouseEvent>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <thread>

namespace tollvane::records {
namespace {
// A log this small is read on the spot: the wait would cost more than the read.
constexpr qint64 kReadOnTheSpot = 1 << 20;

struct Load {
    LogSnapshot snapshot;
    std::exception_ptr error;
    std::atomic<bool> done{false};
};

LogSnapshot loadBeside(const QString &fileName)
{
    auto load = std::make_shared<Load>();
    std::thread([load, fileName] {
        try {
            load->snapshot = LogSnapshot::load(fileName);
        } catch (...) {
            load->error = std::current_exception();
        }
        load->done = true;
        // Wakes the waiting event loop at once rather than at its next look.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] {}, Qt::QueuedConnection);
    }).detach();
    waitUntil([&] { return load->done.load(); }, UINT32_MAX);
    if (load->error)
        std::rethrow_exception(load->error);
    return std::move(load->snapshot);
}
} // namespace

LogWindow::LogWindow(const QString &fileName, const QString &caption, QWidget *parent)
    : QWidget(parent, Qt::Window), m_fileName(fileName)
{
    setWindowTitle(caption);
    resize(480, 360);
    // Centred as the program's other windows are, then where the user leaves it.
    tollvane::ui::centreOnFirstShow(this, parent);

    lineModel = new LogLinesModel(this);
    ListBox1 = new QListView(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListBox1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every row is one line of text: one measured row stands for all of them.
    ListBox1->setUniformItemSizes(true);
    ListBox1->setModel(lineModel);
    ListBox1->viewport()->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ListBox1);

    logpop = new QMenu(this);
    logpop->setObjectName(QStringLiteral("logpop"));
    selectAllItem = logpop->addAction(QStringLiteral("全选"));
    deleteItem = logpop->addAction(QStringLiteral("删除"));
    saveItem = logpop->addAction(QStringLiteral("保存"));
    returnItem = logpop->addAction(QStringLiteral("返回"));
    connect(selectAllItem, &QAction::triggered, this, [this] { guarded([this] { SelectAllClick(); }); });
    connect(deleteItem, &QAction::triggered, this, [this] { guarded([this] { DeleteClick(); }); });
    connect(saveItem, &QAction::triggered, this, [this] { guarded([this] { SaveClick(); }); });
    connect(returnItem, &QAction::triggered, this, [this] { guarded([this] { ReturnClick(); }); });
}

void LogWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous shows (un-minimising) are not a hidden-to-visible change.
    if (!event->spontaneous())
        guarded([this] { FormShow(); });
}

bool LogWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ListBox1->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::RightButton) {
            logpop->popup(mouse->globalPosition().toPoint());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LogWindow::FormShow()
{
    const std::uint64_t show = ++m_shows;
    lineModel->clear();
    const QFileInfo info(m_fileName);
    if (!info.exists())
        return;
    if (info.size() <= kReadOnTheSpot) {
        lineModel->setSnapshot(LogSnapshot::load(m_fileName));
        return;
    }
    m_loading = true;
    ListBox1->setEnabled(false);
    struct Done {
        LogWindow *window;
        std::uint64_t show;
        ~Done()
        {
            if (show != window->m_shows)
                return; // a later show runs its own load and ends it
            window->m_loading = false;
            window->ListBox1->setEnabled(true);
        }
    } done{this, show};
    LogSnapshot snapshot = loadBeside(m_fileName);
    if (show == m_shows)
        lineModel->setSnapshot(std::move(snapshot));
}

void LogWindow::SelectAllClick()
{
    if (!m_loading)
        ListBox1->selectAll();
}

void LogWindow::DeleteClick()
{
    if (m_loading)
        return;
    // The selection's stretches of rows, each removed in one go; stretches that
    // overlap or touch are joined first.
    std::vector<std::pair<int, int>> spans; // first, last
    for (const QItemSelectionRange &range : ListBox1->selectionModel()->selection())
        if (range.isValid())
            spans.emplace_back(range.top(), range.bottom());
    std::sort(spans.begin(), spans.end());
    std::vector<std::pair<int, int>> ranges; // first, count
    for (const auto &[first, last] : spans) {
        if (!ranges.empty() && first <= ranges.back().first + ranges.back().second)
            ranges.back().second = std::max(ranges.back().second, last - ranges.back().first + 1);
        else
            ranges.emplace_back(first, last - first + 1);
    }
    lineModel->removeRanges(std::move(ranges));
}

void LogWindow::SaveClick()
{
    // Saving before the snapshot is in would empty the file.
    if (!m_loading)
        lineModel->snapshot().save(m_fileName);
}

void LogWindow::ReturnClick()
{
    close();
}

QStringList LogWindow::lines() const
{
    return lineModel->snapshot().texts();
}

Tlogfrm::Tlogfrm(QWidget *parent) : LogWindow(kIncomingLogFile, QStringLiteral("来电日志信息"), parent)
{
    setObjectName(QStringLiteral("logfrm"));
}

Toutlogfrm::Toutlogfrm(QWidget *parent) : LogWindow(kOutgoingLogFile, QStringLiteral("去电日志信息"), parent)
{
    setObjectName(QStringLiteral("outlogfrm"));
}

} // namespace tollvane::records
