#include "contacts/ui/ContactListView.h"

#include "contacts/ui/ReportList.h"

#include <QHeaderView>

namespace tollvane::contacts::ui {

ContactListView::ContactListView(QWidget *parent) : QTreeView(parent), m_rows(new ContactRowsModel(this))
{
    setUpReportView(this);
    setModel(m_rows);
}

int ContactListView::selectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void ContactListView::selectRow(int row)
{
    setCurrentIndex(m_rows->index(row, 0));
}

} // namespace tollvane::contacts::ui
