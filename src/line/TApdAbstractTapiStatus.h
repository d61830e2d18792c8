#pragma once

#include "line/Component.h"

#include <QRect>
#include <QString>

// The status display of a line device: it receives every status report. The program
// has no concrete display; a window that wants one derives from this class and draws
// in UpdateDisplay.
//
// The display window is kept as a small record of its properties (position, 3-D look,
// visibility, caption): setting a property forwards it there and reading returns what
// the display holds. C++ does not dispatch virtual calls from a constructor, so the
// record is created by this class itself; a concrete display builds its own window in
// its constructor and follows DisplayChanged.
namespace tollvane::line {

class TApdCustomTapiDevice;

class TApdAbstractTapiStatus : public TApdComponent {
public:
    explicit TApdAbstractTapiStatus(TComponentOwner *owner = nullptr);
    ~TApdAbstractTapiStatus() override;

    QRect Position() const { return m_display.position; }
    void SetPosition(const QRect &value);
    bool Ctl3D() const { return m_display.ctl3d; }
    void SetCtl3D(bool value);
    bool Visible() const { return m_display.visible; }
    void SetVisible(bool value);
    QString Caption() const { return m_display.caption; }
    void SetCaption(const QString &value);

    TApdCustomTapiDevice *TapiDevice() const { return m_device; }
    // Links both ways: the device's StatusDisplay becomes this component.
    void SetTapiDevice(TApdCustomTapiDevice *device);

    // Set by the device: true while it waits for incoming calls, false when it dials.
    bool Answering = false;

    virtual void UpdateDisplay(bool First, bool Last, int Device, int Message, int Param1, int Param2,
                               int Param3) = 0;

protected:
    struct DisplayWindow {
        QRect position{0, 0, 300, 120};
        bool ctl3d = true;
        bool visible = false;
        QString caption = QStringLiteral("Call Progress");
    };
    void CreateDisplay();
    void DestroyDisplay();
    // A property of the display window changed.
    virtual void DisplayChanged() {}
    void Notification(TApdComponent *component, TOperation operation) override;

private:
    friend class TApdCustomTapiDevice;
    DisplayWindow m_display;
    bool m_displayCreated = false;
    TApdCustomTapiDevice *m_device = nullptr;
};

} // namespace tollvane::line
