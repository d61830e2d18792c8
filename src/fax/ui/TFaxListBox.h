#pragma once

#include <QListWidget>
#include <QTimer>

// The workspace's list of fax files. A click is the list's own signal; this class adds
// the entry the keyboard chose (arrow, Home, End and page keys, or a name's first
// letters typed) and Enter on an entry. A single key press reports at once; a held key
// reports only where it stops (let go, or paused for kSettleMs), so holding a key down
// over a long list opens one file, not every file it passes.
namespace tollvane::fax::ui {

class TFaxListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TFaxListBox(QWidget *parent = nullptr);

    // How long a held key must pause before the entry it has reached is reported.
    static constexpr int kSettleMs = 150;

signals:
    // The keyboard made `row` the current entry.
    void keyChose(int row);
    // Enter or Return on the current entry.
    void entryEntered(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void reportPending();

    QTimer m_settle;
    bool m_pending = false;
};

} // namespace tollvane::fax::ui
