#pragma once

#include "line/DeviceSelector.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QPushButton;
class QShowEvent;

// The modal dialog that asks which line (or serial port) to use.
namespace tollvane::line {

class TelephonyService;

class TDeviceSelectionForm : public QDialog {
    Q_OBJECT
public:
    // `service` null: the process's TelephonyService::instance(). `devRoot`: where the
    // serial devices are looked for ("/dev"; tests give a folder of their own).
    explicit TDeviceSelectionForm(TelephonyService *service = nullptr, QWidget *parent = nullptr,
                                  const QString &devRoot = QStringLiteral("/dev"));

    // The two listing options.
    bool ShowTapiDevices = true;
    bool ShowPorts = true;
    // The choice: in, what to preselect; out (after OK), what was chosen.
    QString DeviceName;
    TDeviceType DeviceType = TDeviceType::dtTapiDevice;
    int ComNumber = 0;

    QComboBox *dsfComboBox;
    QPushButton *dsfOkBitBtn;
    QPushButton *dsfCancelBitBtn;

    void FormShow();
    void dsfOkBitBtnClick();

    // "Direct to COM" + number.
    static QString PortEntry(int number);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FillList();

    TelephonyService *m_service;
    QString m_devRoot;
    bool m_filled = false;
};

// Makes the line devices of this process ask the user through TDeviceSelectionForm.
void installDeviceSelectionDialog();

} // namespace tollvane::line
