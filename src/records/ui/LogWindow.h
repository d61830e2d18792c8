#pragma once

#include <QListWidget>
#include <QMenu>
#include <QWidget>

// A call log window: the log's lines, sorted by text, in a multi-selection list
// with a pop-up menu to select all, delete from the list, save the list over the
// file and close. The list is a snapshot taken each time the window is shown.
namespace tollvane::records {

class LogWindow : public QWidget {
    Q_OBJECT
public:
    LogWindow(const QString &fileName, const QString &caption, QWidget *parent = nullptr);

    const QString &fileName() const { return m_fileName; }

    QListWidget *ListBox1;
    QMenu *logpop;
    QAction *selectAllItem;
    QAction *deleteItem;
    QAction *saveItem;
    QAction *returnItem;

    // Menu handlers, also reachable for tests.
    void SelectAllClick();
    void DeleteClick();
    void SaveClick();
    void ReturnClick();
    void FormShow();

    // The list's lines in display order.
    QStringList lines() const;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_fileName;
};

// "来电日志信息": the incoming log "phoneset.rz".
class Tlogfrm : public LogWindow {
    Q_OBJECT
public:
    explicit Tlogfrm(QWidget *parent = nullptr);
};

// "去电日志信息": the outgoing log "phoneout.rz".
class Toutlogfrm : public LogWindow {
    Q_OBJECT
public:
    explicit Toutlogfrm(QWidget *parent = nullptr);
};

} // namespace tollvane::records
