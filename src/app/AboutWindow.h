#pragma once

#include <QDialog>
#include <QUrl>

class QLabel;

// "关于软件": product name, version and the two contact links. A link turns green
// under the mouse and red again when the mouse leaves; a click on it opens it with
// the desktop's default program, a click anywhere else on the window closes it.
namespace tollvane::app {

class Taboutfrm : public QDialog {
    Q_OBJECT
public:
    explicit Taboutfrm(QWidget *parent = nullptr);

    QLabel *Label1; // product name
    QLabel *Label2; // version
    QLabel *Label3; // contact line
    QLabel *Label4; // mail link
    QLabel *Label5; // web link

    QUrl mailUrl() const { return m_mailUrl; }
    QUrl webUrl() const { return m_webUrl; }

    void Label4Click();
    void Label5Click();
    void LinkMouseEnter(QLabel *link);
    void LinkMouseLeave(QLabel *link);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QUrl m_mailUrl;
    QUrl m_webUrl;
};

} // namespace tollvane::app
