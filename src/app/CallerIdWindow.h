#pragma once

#include <QString>
#include <QWidget>

class QGroupBox;
class QLabel;
class QPushButton;

namespace tollvane::app {

class Tmainfrm;

// "来电显示": the caller's name and number, popped up by the main window when the line
// reports caller ID. Created once at start-up and only hidden when closed. Its buttons
// act on the main window: call back, store in a new address book, take the call as a
// fax, or just close.
class Tcallidfrm : public QWidget {
public:
    // `main` outlives this window. The contact file and settings file are those of the
    // current folder unless a test names others.
    explicit Tcallidfrm(Tmainfrm *main, QWidget *parent = nullptr,
                        const QString &contactPath = QStringLiteral("kqd2005.txl"),
                        const QString &settingsPath = QStringLiteral("phoneset.ini"));

    QGroupBox *GroupBox1;
    QLabel *Label1;       // 呼叫客户：
    QLabel *Label3;       // the name
    QLabel *Label2;       // 电话号码：
    QLabel *Label4;       // the number
    QPushButton *Button1; // 回拔
    QPushButton *Button2; // 贮存
    QPushButton *Button4; // 传真
    QPushButton *Button3; // 退出

    void FormShow();
    void Button1Click();
    void Button2Click();
    void Button4Click();
    void Button3Click();

    // Shows the window, or brings it forward when it is already visible (the show
    // step then does not run again, so it keeps the earlier caller).
    void showOrRaise();

    // What the last show step looked up: the number, in which contact file, and the
    // name it found (empty before the first show).
    struct Lookup {
        QString number;
        QString contactPath;
        QString name;
    };
    const Lookup &lastLookup() const { return m_lastLookup; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    Tmainfrm *m_main;
    QString m_contactPath;
    QString m_settingsPath;
    Lookup m_lastLookup;
};

} // namespace tollvane::app
