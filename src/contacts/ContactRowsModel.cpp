#include "contacts/ContactRowsModel.h"

#include "contacts/DisplayOrder.h"

#include <algorithm>
#include <utility>

namespace tollvane::contacts {

void ContactRowsModel::setHeaders(const QStringList &headers)
{
    beginResetModel();
    m_headers = headers;
    endResetModel();
}

void ContactRowsModel::Rows::add(const QString &name, const QString &remark)
{
    // Stored fields hold at most 50 bytes, so their texts are far shorter than this.
    const auto nameLength = static_cast<quint16>(std::min<qsizetype>(name.size(), 0xFFFF));
    const auto remarkLength = static_cast<quint16>(std::min<qsizetype>(remark.size(), 0xFFFF));
    m_spans.push_back({m_text.size(), nameLength, remarkLength});
    m_text.append(QStringView(name).left(nameLength));
    m_text.append(QStringView(remark).left(remarkLength));
}

void ContactRowsModel::setRows(Rows rows)
{
    std::vector<QStringView> names;
    names.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        names.push_back(rows.name(i));
    const std::vector<std::uint32_t> order = displayOrder(names);
    names = {};
    std::vector<Rows::Span> sorted;
    sorted.reserve(rows.size());
    for (const std::uint32_t i : order)
        sorted.push_back(rows.m_spans[i]);
    rows.m_spans.swap(sorted);
    beginResetModel();
    std::swap(m_rows, rows);
    endResetModel();
}

int ContactRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int ContactRowsModel::columnCount(const QModelIndex &parent) const
{
    // No columns until the headers are given: a header measures its font as soon as
    // it has columns, and the main window names them once the fonts are ready.
    return parent.isValid() ? 0 : static_cast<int>(m_headers.size());
}

QVariant ContactRowsModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= rowCount())
        return {};
    return index.column() == 0 ? name(index.row()) : remark(index.row());
}

QVariant ContactRowsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= m_headers.size())
        return {};
    return m_headers[section];
}

Qt::ItemFlags ContactRowsModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void ContactRowsFill::clear()
{
    m_rows = {};
    m_cleared = true;
}

void ContactRowsFill::addRow(const QString &first, const QString &second)
{
    m_rows.add(first, second);
}

void ContactRowsFill::commit()
{
    if (!m_cleared)
        return;
    m_model.setRows(std::exchange(m_rows, {}));
    m_cleared = false;
}

} // namespace tollvane::contacts
