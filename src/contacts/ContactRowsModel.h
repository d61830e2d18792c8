#pragma once

#include "contacts/ContactLookups.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

// The main window's contact list as a model: rows of (name, remark), kept sorted by
// name in display order (contacts/DisplayOrder.h), ties in the order they were found.
// A list of a whole contact file of years holds a million rows: a view over this model
// draws only the rows on the screen, where a list of item widgets made an object per
// row and a cell.
namespace tollvane::contacts {

class ContactRowsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Rows as a fill gathers them: every text in one buffer, so a million rows are a
    // few large blocks rather than two million small ones to make and free.
    class Rows {
    public:
        void add(const QString &name, const QString &remark);
        std::size_t size() const { return m_spans.size(); }
        QStringView name(std::size_t row) const
        {
            const Span &s = m_spans[row];
            return QStringView(m_text).mid(s.start, s.nameLength);
        }
        QStringView remark(std::size_t row) const
        {
            const Span &s = m_spans[row];
            return QStringView(m_text).mid(s.start + s.nameLength, s.remarkLength);
        }

    private:
        friend class ContactRowsModel;
        struct Span {
            qsizetype start;
            quint16 nameLength;
            quint16 remarkLength;
        };
        QString m_text;
        std::vector<Span> m_spans;
    };

    using QAbstractTableModel::QAbstractTableModel;

    // The column captions; the model has as many columns (at most two) as captions.
    void setHeaders(const QStringList &headers);
    // Replaces every row with `rows`, sorted by name.
    void setRows(Rows rows);
    QString name(int row) const { return m_rows.name(static_cast<std::size_t>(row)).toString(); }
    QString remark(int row) const { return m_rows.remark(static_cast<std::size_t>(row)).toString(); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    Rows m_rows;
    QStringList m_headers;
};

// The model as the TwoColumnList FillGroupContacts fills: the rows are gathered and
// go in, sorted, at commit(). Without a clear() (no contact file) the model keeps
// what it has.
class ContactRowsFill : public TwoColumnList {
public:
    explicit ContactRowsFill(ContactRowsModel &model) : m_model(model) {}
    void clear() override;
    void addRow(const QString &first, const QString &second) override;
    void commit();

private:
    ContactRowsModel &m_model;
    ContactRowsModel::Rows m_rows;
    bool m_cleared = false;
};

} // namespace tollvane::contacts
