#include "app/AboutWindow.h"

#include "platform/ErrorReport.h"

#include <QDesktopServices>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#ifndef TOLLVANE_VERSION
#define TOLLVANE_VERSION "0.1.0"
#endif
#ifndef TOLLVANE_CONTACT_MAIL
#define TOLLVANE_CONTACT_MAIL "support@tollvane.example.org"
#endif
#ifndef TOLLVANE_HOMEPAGE
#define TOLLVANE_HOMEPAGE "https://tollvane.example.org/"
#endif

namespace tollvane::app {
namespace {
void colour(QLabel *label, const QColor &c)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, c);
    label->setPalette(palette);
}
} // namespace

Taboutfrm::Taboutfrm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint),
      m_mailUrl(QStringLiteral("mailto:" TOLLVANE_CONTACT_MAIL)), m_webUrl(QStringLiteral(TOLLVANE_HOMEPAGE))
{
    setObjectName(QStringLiteral("aboutfrm"));
    setWindowTitle(QStringLiteral("关于软件"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    layout->setSpacing(8);

    Label1 = new QLabel(QStringLiteral("Tollvane 电话助理"), this);
    QFont title = Label1->font();
    title.setPointSize(title.pointSize() + 6);
    title.setBold(true);
    Label1->setFont(title);
    Label2 = new QLabel(QStringLiteral("版本 %1").arg(QStringLiteral(TOLLVANE_VERSION)), this);
    Label3 =
        new QLabel(QStringLiteral("自动应答、来电显示、电话录音、通讯录与传真。\n问题与建议请联系："), this);
    Label4 = new QLabel(QStringLiteral(TOLLVANE_CONTACT_MAIL), this);
    Label5 = new QLabel(QStringLiteral(TOLLVANE_HOMEPAGE), this);
    const struct {
        QLabel *label;
        const char *name;
    } labels[] = {
        {Label1, "Label1"}, {Label2, "Label2"}, {Label3, "Label3"}, {Label4, "Label4"}, {Label5, "Label5"}};
    for (const auto &l : labels) {
        l.label->setObjectName(QString::fromLatin1(l.name));
        layout->addWidget(l.label);
    }
    for (QLabel *link : {Label4, Label5}) {
        QFont underlined = link->font();
        underlined.setUnderline(true);
        link->setFont(underlined);
        link->setCursor(Qt::PointingHandCursor);
        link->setAttribute(Qt::WA_Hover);
        link->installEventFilter(this);
        colour(link, Qt::red);
    }
    setFixedSize(sizeHint().expandedTo(QSize(320, 200)));
}

void Taboutfrm::Label4Click()
{
    QDesktopServices::openUrl(m_mailUrl);
}

void Taboutfrm::Label5Click()
{
    QDesktopServices::openUrl(m_webUrl);
}

void Taboutfrm::LinkMouseEnter(QLabel *link)
{
    colour(link, Qt::green);
}

void Taboutfrm::LinkMouseLeave(QLabel *link)
{
    colour(link, Qt::red);
}

bool Taboutfrm::eventFilter(QObject *watched, QEvent *event)
{
    auto *link = qobject_cast<QLabel *>(watched);
    if (link && (link == Label4 || link == Label5)) {
        switch (event->type()) {
        case QEvent::Enter:
            guarded([this, link] { LinkMouseEnter(link); });
            break;
        case QEvent::Leave:
            guarded([this, link] { LinkMouseLeave(link); });
            break;
        case QEvent::MouseButtonPress:
            // Not passed on: a press that reached the window would close it.
            return true;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                guarded([this, link] { link == Label4 ? Label4Click() : Label5Click(); });
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Taboutfrm::mousePressEvent(QMouseEvent *event)
{
    // The labels other than the links let the press through to the window: a click
    // anywhere but on a link closes it.
    if (event->button() == Qt::LeftButton)
        accept();
    QDialog::mousePressEvent(event);
}

} // namespace tollvane::app
