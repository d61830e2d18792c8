// Caller ID and numbers handed over from the desktop.
#include "app/MainWindow.h"

#include "app/CallerIdWindow.h"
#include "contacts/ContactLookups.h"
#include "records/CallLog.h"

#include <QLineEdit>

namespace tollvane::app {

void Tmainfrm::ApdTapiDevice1TapiCallerID(const QString &ID, const QString &)
{
    // The name the exchange sends is not used: the contact file's name counts.
    CallerNumber = ID;
    bool shownNow = false;
    if (QWidget *window = m_links.callidfrm) {
        // Already open from an earlier call: brought forward, keeping what it shows.
        if (!window->isVisible()) {
            window->show();
            shownNow = true;
        }
        window->raise();
    }
    // A window shown just now has looked this number up in this contact file, and
    // nothing has run since: its name is the one a second scan would find.
    QString name;
    const auto *callid = dynamic_cast<const Tcallidfrm *>(m_links.callidfrm);
    if (shownNow && callid && callid->lastLookup().number == ID &&
        callid->lastLookup().contactPath == contacts::kContactFileName)
        name = callid->lastLookup().name;
    else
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
