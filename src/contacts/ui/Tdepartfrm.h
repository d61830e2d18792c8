#pragma once

#include "contacts/ContactGroups.h"

#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace tollvane::contacts::ui {

// The groups window "分组标签": edits the list of contact groups kept in section
// `depart` of the settings file. Created once at start-up and shown modally
// (exec()) by the main window; each showing reads the section again, so closing
// without "保存" discards the edits. It never touches the contact file.
class Tdepartfrm : public QDialog {
public:
    explicit Tdepartfrm(QWidget *parent = nullptr, const QString &settingsPath = kSettingsFileName);

    QLineEdit *Edit1;     // 分组标签：
    QListWidget *List1;   // the groups
    QPushButton *Button1; // 添加 / 修改
    QPushButton *Button2; // 删除
    QPushButton *Button4; // 保存
    QPushButton *Button3; // 退出

    void FormShow();
    void Button1Click();
    void List1DblClick();
    void Button2Click();
    void Button4Click();
    void Button3Click();

    bool inChangeMode() const;
    QStringList groups() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    int selectedIndex() const;
    void selectNothing();

    QString m_settingsPath;
};

} // namespace tollvane::contacts::ui
