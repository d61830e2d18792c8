#pragma once

#include "line/Component.h"
#include "line/TapiTypes.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <stdexcept>

// The call-history log: one line per log code of its line device, appended to the
// file TapiHistoryName (in the current folder when the name is relative).
namespace tollvane::line {

// A failed write to the history file, with the platform's file-error text.
class EInOutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TApdTapiLog : public TApdComponent {
public:
    explicit TApdTapiLog(TComponentOwner *owner = nullptr);
    ~TApdTapiLog() override;

    QString TapiHistoryName = QStringLiteral("QUORTAPI.HIS");

    TApdCustomTapiDevice *TapiDevice() const { return m_device; }
    // Links both ways: the device's TapiLog becomes this component.
    void SetTapiDevice(TApdCustomTapiDevice *device);

    // Writes the line for `code` (nothing for codes outside 1..11 or an empty name).
    virtual void UpdateLog(TTapiLogCode code);

    // The text after " : " for a code; `number` is used by code 3. Empty outside 1..11.
    static QString LogText(TTapiLogCode code, const QString &number);

    // The clock and the date-time text (the user's short date, a blank, the long time);
    // both replaceable for tests.
    std::function<QDateTime()> Clock = [] { return QDateTime::currentDateTime(); };
    std::function<QString(const QDateTime &)> DateTimeText = DefaultDateTimeText;
    static QString DefaultDateTimeText(const QDateTime &when);

protected:
    void Notification(TApdComponent *component, TOperation operation) override;

private:
    friend class TApdCustomTapiDevice;
    TApdCustomTapiDevice *m_device = nullptr;
};

} // namespace tollvane::line
