#pragma once

#include "contacts/ContactRowsModel.h"

#include <QTreeView>

// The main window's contact list: a report list (one row per contact, columns with a
// header) over a ContactRowsModel, one row selected at a time.
namespace tollvane::contacts::ui {

class ContactListView : public QTreeView {
public:
    explicit ContactListView(QWidget *parent = nullptr);

    ContactRowsModel *rows() const { return m_rows; }
    int rowCount() const { return m_rows->rowCount(); }
    // The selected row, or -1.
    int selectedRow() const;
    // Makes `row` the current and only selected row.
    void selectRow(int row);

private:
    ContactRowsModel *m_rows;
};

} // namespace tollvane::contacts::ui
