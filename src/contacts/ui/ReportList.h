#pragma once

#include "contacts/ContactLookups.h"

#include <QStringList>
#include <QTreeWidget>

#include <vector>

class QStyledItemDelegate;

// A report-style list (one row per item, columns with a header) standing in for
// the list-view controls of the contact windows.
namespace tollvane::contacts::ui {

// The delegate that draws thin lines between cells, as a list view with grid lines does.
QStyledItemDelegate *newGridDelegate(QObject *parent);

// One row per item, whole rows selected one at a time, nothing edited in place, no
// sorting by the header: what every report list of these windows is, whether it holds
// items or is a view over a model.
void setUpReportView(QTreeView *view);

class ReportList : public QTreeWidget {
public:
    struct Options {
        bool gridLines = true;
        bool checkBoxes = false;
    };
    ReportList(const QStringList &columns, Options options, QWidget *parent = nullptr);
    // A list whose columns come later, with setColumns: a header measures its font as
    // soon as it has columns, and a window that builds its lists before the fonts are
    // ready gives them their columns once they are.
    explicit ReportList(Options options, QWidget *parent = nullptr);
    void setColumns(const QStringList &columns);

    // Adds a row, caption first; with check boxes the row starts unticked.
    QTreeWidgetItem *addRow(const QStringList &cells);
    // A row as addRow makes it, not yet in the list.
    QTreeWidgetItem *makeRow(const QStringList &cells) const;
    // Replaces every row with `rows` (made by makeRow; the list takes them), sorted
    // by caption as sortByCaption sorts, ties in the order given. The rows are sorted
    // before they go in, all in one insertion: a list of a whole contact file is
    // filled in one step instead of a step per row.
    void replaceRowsSortedByCaption(std::vector<QTreeWidgetItem *> rows);
    // Sorts the rows by their first column in display order (contacts/DisplayOrder.h);
    // rows of equal text keep their order.
    void sortByCaption();
    // The selected row, or nullptr.
    QTreeWidgetItem *selectedRow() const;
    QTreeWidgetItem *row(int index) const { return topLevelItem(index); }
    int rowCount() const { return topLevelItemCount(); }

private:
    bool m_checkBoxes;
};

// A ReportList of two columns as the TwoColumnList the lookups fill.
class ReportListRows : public TwoColumnList {
public:
    explicit ReportListRows(ReportList &list) : m_list(list) {}
    void clear() override { m_list.clear(); }
    void addRow(const QString &first, const QString &second) override { m_list.addRow({first, second}); }

private:
    ReportList &m_list;
};

} // namespace tollvane::contacts::ui
