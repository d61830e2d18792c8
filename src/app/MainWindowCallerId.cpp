// Caller ID and numbers handed over from the desktop.
#include "app/MainWindow.h"

#include "contacts/ContactLookups.h"
#include "records/CallLog.h"

#include <QLineEdit>

namespace tollvane::app {

void Tmainfrm::ApdTapiDevice1TapiCallerID(const QString &ID, const QString &)
{
    // The name the exchange sends is not used: the contact file's name counts.
    CallerNumber = ID;
    if (QWidget *window = m_links.callidfrm) {
        // Already open from an earlier call: brought forward, keeping what it shows.
        if (!window->isVisible())
            window->show();
        window->raise();
    }
    QString name;
    contacts::LookupContactName(ID, name);
    records::WriteIncomingLog(name, ID);
}

void Tmainfrm::dialNumber(const QString &number)
{
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    Edit1->setText(number);
    ToolButton1Click();
}

} // namespace tollvane::app
