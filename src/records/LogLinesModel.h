#pragma once

#include "records/LogSnapshot.h"

#include <QAbstractListModel>

#include <utility>
#include <vector>

// A log window's lines as a list model over a LogSnapshot, for a list view that
// draws only the rows it shows. Read-only: rows leave only through removeRows.
namespace tollvane::records {

class LogLinesModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    void setSnapshot(LogSnapshot snapshot);
    void clear() { setSnapshot(LogSnapshot()); }
    const LogSnapshot &snapshot() const { return m_snapshot; }

    // Removes the rows of `ranges` (first row, count), which must not overlap.
    void removeRanges(std::vector<std::pair<int, int>> ranges);

private:
    LogSnapshot m_snapshot;
};

} // namespace tollvane::records
