#pragma once

#include "contacts/ContactFile.h"
#include "contacts/ui/ReportList.h"

#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

namespace tollvane::contacts::ui {

// The number search window "号码查寻：": lists every contact of a typed name with
// its five numbers and hands a chosen number to the main window's number box.
// Created once at start-up with the main window as parent, shown without blocking
// it, centred on it, staying on top of the program's windows.
class Tfindfrm : public QWidget {
public:
    // Receives the chosen number (also when it is empty). The main window sets one
    // that writes its number box Edit1: setNumberReceiver([=](auto &n) { Edit1->setText(n); }).
    using NumberReceiver = std::function<void(const QString &number)>;

    explicit Tfindfrm(QWidget *parent = nullptr, const QString &contactPath = kContactFileName);
    void setNumberReceiver(NumberReceiver receiver) { m_receiver = std::move(receiver); }

    QLineEdit *Edit1;     // 在此输入用户名：
    QPushButton *Button1; // 查寻
    QPushButton *Button2; // 退出
    ReportList *lv;       // 类    别 | 电话号码

    void FormShow();
    void Button1Click();
    void lvDblClick();
    void Button2Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString m_contactPath;
    NumberReceiver m_receiver;
};

} // namespace tollvane::contacts::ui
