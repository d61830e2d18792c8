#include "contacts/ui/ContactBookList.h"

#include "contacts/DisplayOrder.h"
#include "contacts/ui/ReportList.h"

#include <QHeaderView>
#include <QStyledItemDelegate>

#include <utility>

namespace tollvane::contacts::ui {

ContactBookRows::ContactBookRows(const QStringList &headers, QObject *parent)
    : QAbstractTableModel(parent), m_headers(headers)
{
}

void ContactBookRows::replaceSortedByCaption(std::vector<ContactRecord> records)
{
    std::vector<Row> rows(records.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        rows[i].read = records[i];
    records = {};
    // Only the names are decoded now: the other cells are decoded when drawn.
    std::vector<QString> names;
    names.reserve(rows.size());
    for (const Row &r : rows)
        names.push_back(r.read.text(ContactField::Name));
    const std::vector<std::uint32_t> order = displayOrder(names);
    names = {};
    std::vector<Row> sorted;
    sorted.reserve(rows.size());
    for (const std::uint32_t i : order)
        sorted.push_back(std::move(rows[i]));
    beginResetModel();
    m_rows.swap(sorted);
    endResetModel();
}

int ContactBookRows::appendRow()
{
    const int row = rowCount();
    beginInsertRows({}, row, row);
    Row r;
    r.typedCells = (1u << kColumns) - 1;
    m_rows.push_back(std::move(r));
    endInsertRows();
    return row;
}

void ContactBookRows::sortByCaption()
{
    std::vector<QString> names;
    names.reserve(m_rows.size());
    for (int i = 0; i < rowCount(); ++i)
        names.push_back(text(i, 0));
    reorder(displayOrder(names));
}

void ContactBookRows::reorder(const std::vector<std::uint32_t> &order)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRow(order.size());
    for (std::size_t to = 0; to < order.size(); ++to)
        newRow[order[to]] = static_cast<int>(to);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &i : before)
        after.append(index(newRow[static_cast<std::size_t>(i.row())], i.column()));
    changePersistentIndexList(before, after);
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    for (const std::uint32_t i : order)
        sorted.push_back(std::move(m_rows[i]));
    m_rows.swap(sorted);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ContactBookRows::removeRowRange(int first, int count)
{
    if (count <= 0)
        return;
    beginRemoveRows({}, first, first + count - 1);
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + first + count);
    endRemoveRows();
}

QString ContactBookRows::text(int row, int column) const
{
    const Row &r = m_rows[static_cast<std::size_t>(row)];
    if (r.typedCells & (1u << column))
        return r.typed[static_cast<std::size_t>(column)];
    return r.read.text(kFields[static_cast<std::size_t>(column)]);
}

void ContactBookRows::setText(int row, int column, const QString &value)
{
    Row &r = m_rows[static_cast<std::size_t>(row)];
    if (text(row, column) == value && !(r.typedCells & (1u << column)))
        return; // unchanged: keeps the bytes it was read with
    r.typed[static_cast<std::size_t>(column)] = value;
    r.typedCells |= static_cast<quint8>(1u << column);
    const QModelIndex at = index(row, column);
    emit dataChanged(at, at, {Qt::DisplayRole});
}

void ContactBookRows::setChecked(int row, bool checked)
{
    m_rows[static_cast<std::size_t>(row)].checked = checked;
    const QModelIndex at = index(row, 0);
    emit dataChanged(at, at, {Qt::CheckStateRole});
}

ContactRecord ContactBookRows::record(int row) const
{
    const Row &r = m_rows[static_cast<std::size_t>(row)];
    ContactRecord out;
    for (int c = 0; c < kColumns; ++c) {
        const ContactField f = kFields[static_cast<std::size_t>(c)];
        if (r.typedCells & (1u << c))
            out.setText(f, r.typed[static_cast<std::size_t>(c)]);
        else
            out.setBytes(f, r.read.bytes(f).toByteArray());
    }
    return out;
}

int ContactBookRows::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ContactBookRows::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant ContactBookRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole)
        return text(index.row(), index.column());
    if (role == Qt::CheckStateRole && index.column() == 0)
        return isChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
    return {};
}

bool ContactBookRows::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the check box is the user's to set in the list; the cells are read-only.
    if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole)
        return false;
    setChecked(index.row(), value.toInt() == Qt::Checked);
    return true;
}

QVariant ContactBookRows::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= m_headers.size())
        return {};
    return m_headers[section];
}

Qt::ItemFlags ContactBookRows::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return index.column() == 0 ? flags | Qt::ItemIsUserCheckable : flags;
}

ContactBookList::ContactBookList(const QStringList &columns, QWidget *parent)
    : QTreeView(parent), m_rows(new ContactBookRows(columns, this))
{
    setUpReportView(this);
    setItemDelegate(newGridDelegate(this));
    setModel(m_rows);
}

int ContactBookList::selectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

bool ContactBookList::anySelected() const
{
    return selectionModel()->hasSelection();
}

} // namespace tollvane::contacts::ui
