#include "line/TApdAbstractTapiStatus.h"

#include "line/TApdCustomTapiDevice.h"

namespace tollvane::line {

TApdAbstractTapiStatus::TApdAbstractTapiStatus(TComponentOwner *owner) : TApdComponent(owner)
{
    CreateDisplay();
    InsertIntoOwner();
}

TApdAbstractTapiStatus::~TApdAbstractTapiStatus()
{
    RemoveFromOwner();
    DestroyDisplay();
    if (m_device)
        m_device->SetStatusDisplay(nullptr);
}

void TApdAbstractTapiStatus::CreateDisplay()
{
    m_display = DisplayWindow{};
    m_displayCreated = true;
}

void TApdAbstractTapiStatus::DestroyDisplay()
{
    m_displayCreated = false;
}

void TApdAbstractTapiStatus::SetPosition(const QRect &value)
{
    m_display.position = value;
    DisplayChanged();
}

void TApdAbstractTapiStatus::SetCtl3D(bool value)
{
    m_display.ctl3d = value;
    DisplayChanged();
}

void TApdAbstractTapiStatus::SetVisible(bool value)
{
    m_display.visible = value;
    DisplayChanged();
}

void TApdAbstractTapiStatus::SetCaption(const QString &value)
{
    m_display.caption = value;
    DisplayChanged();
}

void TApdAbstractTapiStatus::SetTapiDevice(TApdCustomTapiDevice *device)
{
    if (device == m_device)
        return;
    if (device)
        device->SetStatusDisplay(this);
    else if (m_device)
        m_device->SetStatusDisplay(nullptr);
}

void TApdAbstractTapiStatus::Notification(TApdComponent *component, TOperation operation)
{
    if (operation == TOperation::opRemove && component == m_device)
        m_device = nullptr;
}

} // namespace tollvane::line
