#pragma once

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// "发送传真": the number to send to, the own number, and the progress of a send. The
// window only holds its controls; the fax workspace, which owns the line and the send
// component, carries out what its buttons ask for (OnSend, OnHangUp).
namespace tollvane::fax::ui {

class Tfaxsendfrm : public QWidget {
    Q_OBJECT
public:
    explicit Tfaxsendfrm(QWidget *parent = nullptr);

    QGroupBox *GroupBox1 = nullptr; // 传真信息
    QLabel *Label1 = nullptr;
    QLineEdit *Edit1 = nullptr; // fax number
    QLabel *Label2 = nullptr;
    QLineEdit *Edit2 = nullptr;     // own number
    QPushButton *Button1 = nullptr; // 发送
    QPushButton *Button2 = nullptr; // 挂断
    QGroupBox *GroupBox2 = nullptr; // 传真状态
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr; // total pages
    QLabel *Label6 = nullptr;
    QLabel *Label5 = nullptr; // page being sent
    QProgressBar *ProgressBar1 = nullptr;

    std::function<void()> OnSend;
    std::function<void()> OnHangUp;

    void FormShow();

protected:
    void showEvent(QShowEvent *event) override;
};

} // namespace tollvane::fax::ui
