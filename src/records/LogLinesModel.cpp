#include "records/LogLinesModel.h"

#include <algorithm>

namespace tollvane::records {
namespace {
// Past this many separate stretches one reset is cheaper than a removal per stretch,
// each of which moves every row behind it.
constexpr std::size_t kMostSeparateRemovals = 16;
} // namespace

int LogLinesModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_snapshot.size());
}

QVariant LogLinesModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= m_snapshot.size())
        return {};
    return m_snapshot.text(index.row());
}

void LogLinesModel::setSnapshot(LogSnapshot snapshot)
{
    beginResetModel();
    // The old lines are freed after the view has let go of them.
    std::swap(m_snapshot, snapshot);
    endResetModel();
}

void LogLinesModel::removeRanges(std::vector<std::pair<int, int>> ranges)
{
    if (ranges.empty())
        return;
    if (ranges.size() > kMostSeparateRemovals) {
        std::vector<bool> drop(static_cast<std::size_t>(m_snapshot.size()), false);
        for (const auto &[first, count] : ranges)
            std::fill_n(drop.begin() + first, count, true);
        beginResetModel();
        m_snapshot.removeMarked(drop);
        endResetModel();
        return;
    }
    // From the last to the first, so the rows still to go keep their numbers.
    std::sort(ranges.begin(), ranges.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[first, count] : ranges) {
        beginRemoveRows({}, first, first + count - 1);
        m_snapshot.remove(first, count);
        endRemoveRows();
    }
}

} // namespace tollvane::records
