#pragma once

#include "records/LogLinesModel.h"

#include <QListView>
#include <QMenu>
#include <QWidget>

#include <cstdint>

// A call log window: the log's lines, sorted by text, in a multi-selection list
// with a pop-up menu to select all, delete from the list, save the list over the
// file and close. The list is a snapshot taken each time the window is shown.
// A large log is read on other threads while the window waits processing events, so
// calls are still answered meanwhile; the list stays disabled and the menu does
// nothing until the snapshot is in.
namespace tollvane::records {

class LogWindow : public QWidget {
    Q_OBJECT
public:
    LogWindow(const QString &fileName, const QString &caption, QWidget *parent = nullptr);

    const QString &fileName() const { return m_fileName; }

    QListView *ListBox1;
    LogLinesModel *lineModel;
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
    // True while a show is reading the file.
    bool loading() const { return m_loading; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_fileName;
    std::uint64_t m_shows = 0; // a show superseded by a later one drops its snapshot
    bool m_loading = false;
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
