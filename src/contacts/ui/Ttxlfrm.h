#pragma once

#include "contacts/ContactFile.h"
#include "contacts/ContactGroups.h"
#include "contacts/ui/ContactBookList.h"

#include <QPersistentModelIndex>
#include <QWidget>

class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;

namespace tollvane::contacts::ui {

// The address book window "通讯录": the contacts of one group at a time, edited in a
// list and written back with "保存". It is the only writer of the contact file.
// Every opening creates a new window (see open()); "返回" destroys it, the frame's
// close button only hides it.
class Ttxlfrm : public QWidget {
public:
    // The window reads its group choices from `settingsPath` at creation and works on
    // the contact file `contactPath` with its copy `backupPath`.
    explicit Ttxlfrm(QWidget *parent = nullptr, const QString &settingsPath = kSettingsFileName,
                     const QString &contactPath = kContactFileName,
                     const QString &backupPath = kContactBackupName);

    // A new window, maximised, staying on top of the program's windows. The caller-ID
    // window's "贮存" passes the looked-up name and the caller's number, which go into
    // the name and fixed-phone boxes.
    // The window belongs to the application (no parent) and stays above the window of
    // `above` (the main window); `settingsPath` is where its group choices come from.
    static Ttxlfrm *open(const QString &name = {}, const QString &fixedPhone = {},
                         const QString &settingsPath = kSettingsFileName, QWidget *above = nullptr);

    // The design's components.
    QLineEdit *Edit1;     // 姓  名
    QLineEdit *Edit2;     // 固定电话
    QLineEdit *Edit4;     // 办公电话
    QLineEdit *Edit5;     // 手机(移动)
    QLineEdit *Edit6;     // 手机(联通)
    QLineEdit *Edit7;     // 小 灵 通
    QLineEdit *Edit3;     // 备注信息
    QComboBox *ComboBox1; // 分组标签
    QPushButton *Button1; // 添加 / 修改
    QPushButton *Button2; // 保存
    QPushButton *Button5; // 删除
    QPushButton *Button6; // 返回
    ContactBookList *ListView1;
    QMenu *pmenu1;
    QAction *N1; // 修改
    QAction *N2; // 删除
    QAction *N3; // 邮件

    // Handlers.
    void FormCreate();
    void ComboBox1Change();
    void LoadGroupContacts();
    void Button1Click();
    void ListView1DblClick();
    void Button5Click();
    void ListView1ContextPopup(const QPoint &pos);
    void N3Click();
    void Button2Click();
    void SaveGroupContacts();
    void Button6Click();

    bool inChangeMode() const;

private:
    // The seven boxes in row order: caption, then the six cells.
    std::array<QLineEdit *, 7> rowBoxes() const;
    void clearBoxes();
    void fillRow(int row) const;

    QString m_settingsPath;
    QString m_contactPath;
    QString m_backupPath;
    // The row being changed while in change mode; invalid once it was deleted.
    QPersistentModelIndex m_changing;
};

} // namespace tollvane::contacts::ui
