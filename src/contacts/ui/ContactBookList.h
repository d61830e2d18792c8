#pragma once

#include "contacts/ContactRecord.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <QTreeView>

#include <array>
#include <vector>

// The address book's list: a report list with a check box per row over a model that
// keeps each contact as the record it was read from. A group of a whole contact file
// of years holds a fifth of a million rows; the view draws only the rows on the
// screen, where a list of item widgets made and freed a row object and a dozen values
// per contact at every choice of group.
namespace tollvane::contacts::ui {

class ContactBookRows : public QAbstractTableModel {
public:
    // The shown fields in column order: caption, then the six cells.
    static constexpr std::array<ContactField, 7> kFields = {
        ContactField::Name,    ContactField::FixedPhone, ContactField::OfficePhone, ContactField::Mobile1,
        ContactField::Mobile2, ContactField::Phs,        ContactField::Remark};
    static constexpr int kColumns = static_cast<int>(kFields.size());

    explicit ContactBookRows(const QStringList &headers, QObject *parent = nullptr);

    // Replaces every row with `records`, unticked, sorted by name as sortByCaption
    // sorts (ties in the order given).
    void replaceSortedByCaption(std::vector<ContactRecord> records);
    // Appends an unticked row of empty texts; returns its row.
    int appendRow();
    // Sorts the rows by name in display order (contacts/DisplayOrder.h); rows of equal
    // names keep their order, and selections and persistent indexes follow their rows.
    void sortByCaption();
    // Removes `count` rows from `first`.
    void removeRowRange(int first, int count);

    QString text(int row, int column) const;
    // Sets a cell's text; a cell given the text it already has keeps the bytes it was
    // read with (decoding and encoding again could alter bytes GBK does not know).
    void setText(int row, int column, const QString &text);
    bool isChecked(int row) const { return m_rows[static_cast<std::size_t>(row)].checked; }
    void setChecked(int row, bool checked);
    // The row as the contact file stores it: read bytes where the cell is unchanged,
    // the typed text cut to capacity otherwise; the group is left empty.
    ContactRecord record(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    struct Row {
        ContactRecord read;             // the bytes the row was read with
        std::array<QString, 7> typed;   // the texts of cells set in this window
        quint8 typedCells = 0;          // bit c: cell c shows typed[c], not read
        bool checked = false;
    };
    void reorder(const std::vector<std::uint32_t> &order);

    std::vector<Row> m_rows;
    QStringList m_headers;
};

class ContactBookList : public QTreeView {
public:
    explicit ContactBookList(const QStringList &columns, QWidget *parent = nullptr);

    ContactBookRows *rows() const { return m_rows; }
    int rowCount() const { return m_rows->rowCount(); }
    QString text(int row, int column) const { return m_rows->text(row, column); }
    Qt::CheckState checkState(int row) const { return m_rows->isChecked(row) ? Qt::Checked : Qt::Unchecked; }
    void setCheckState(int row, Qt::CheckState state) { m_rows->setChecked(row, state == Qt::Checked); }
    // The selected row, or -1.
    int selectedRow() const;
    bool anySelected() const;
    // The rectangle of `row` in the viewport.
    QRect rowRect(int row) const { return visualRect(m_rows->index(row, 0)); }

private:
    ContactBookRows *m_rows;
};

} // namespace tollvane::contacts::ui
