#pragma once

#include <QLabel>
#include <QPointer>

namespace tollvane::line {
class TelephonyService;
}

// The permanent part of the main window's status bar that shows each line's standing
// beyond the status line: a SIP line's registration (registered, registering, refused
// with the registrar's reason, registrar unreachable) or a line that could not start.
// A wrong password or a registrar that is down would otherwise show only on standard
// error while the status line reads "呼叫等待中……". Lines without such a state (the
// simulated exchange) show nothing; with none the part stays hidden.
namespace tollvane::app {

class LineStateIndicator : public QLabel {
public:
    explicit LineStateIndicator(QWidget *parent = nullptr);
    // Follows `service`'s reports from now on (again after the service was replaced).
    void watch(line::TelephonyService *service);
    void refresh();

private:
    QPointer<line::TelephonyService> m_service;
};

} // namespace tollvane::app
