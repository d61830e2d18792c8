#include "line/ui/TDeviceSelectionForm.h"

#include "line/port/SerialPorts.h"
#include "line/service/TelephonyService.h"
#include "platform/ErrorReport.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace tollvane::line {

namespace {
const QString kPortPrefix = QStringLiteral("Direct to COM"); // 13 characters
} // namespace

TDeviceSelectionForm::TDeviceSelectionForm(TelephonyService *service, QWidget *parent, const QString &devRoot)
    : QDialog(parent), m_service(service), m_devRoot(devRoot)
{
    setObjectName(QStringLiteral("DeviceSelectionForm"));
    setWindowTitle(QStringLiteral("Device Selection"));
    setModal(true);

    dsfComboBox = new QComboBox(this);
    dsfComboBox->setObjectName(QStringLiteral("dsfComboBox"));
    dsfComboBox->setEditable(false);
    dsfComboBox->setMinimumWidth(260);
    dsfOkBitBtn = new QPushButton(QStringLiteral("OK"), this);
    dsfOkBitBtn->setObjectName(QStringLiteral("dsfOkBitBtn"));
    dsfOkBitBtn->setDefault(true);
    dsfCancelBitBtn = new QPushButton(QStringLiteral("Cancel"), this);
    dsfCancelBitBtn->setObjectName(QStringLiteral("dsfCancelBitBtn"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(dsfOkBitBtn);
    buttons->addWidget(dsfCancelBitBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(dsfComboBox);
    layout->addLayout(buttons);

    connect(dsfOkBitBtn, &QPushButton::clicked, this, [this] { guarded([this] { dsfOkBitBtnClick(); }); });
    connect(dsfCancelBitBtn, &QPushButton::clicked, this, &QDialog::reject);
}

QString TDeviceSelectionForm::PortEntry(int number)
{
    return kPortPrefix + QString::number(number);
}

void TDeviceSelectionForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    guarded([this] { FormShow(); });
}

void TDeviceSelectionForm::FormShow()
{
    if (!m_filled) {
        m_filled = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            FillList();
        } catch (...) {
            QApplication::restoreOverrideCursor();
            throw;
        }
        QApplication::restoreOverrideCursor();
    }
    int index = -1;
    if (DeviceType == TDeviceType::dtPort)
        index = dsfComboBox->findText(PortEntry(ComNumber));
    else if (!DeviceName.isEmpty())
        index = dsfComboBox->findText(DeviceName);
    if (index < 0 && dsfComboBox->count() > 0)
        index = 0;
    dsfComboBox->setCurrentIndex(index);
}

void TDeviceSelectionForm::FillList()
{
    dsfComboBox->clear();
    if (ShowTapiDevices) {
        // A line application of our own, so the list does not depend on any device's
        // state; every line is listed, usable or not.
        TelephonyService &service = m_service ? *m_service : TelephonyService::instance();
        LineAppHandle app = 0;
        std::uint32_t devices = 0;
        if (service.initialize([](const LineMessage &) {}, QString(), &app, &devices) >= 0 && app != 0) {
            for (std::uint32_t device = 0; device < devices; ++device) {
                std::uint32_t version = 0, ext = 0;
                if (service.negotiateApiVersion(app, device, kApiVersion, kApiVersion, &version, &ext) < 0)
                    continue;
                LineDevCaps caps;
                if (service.getDevCaps(app, device, version, ext, &caps) < 0)
                    continue;
                dsfComboBox->addItem(caps.lineName);
            }
            service.shutdown(app);
        }
    }
    if (ShowPorts) {
        const QStringList ports = serialPortDevices(m_devRoot);
        for (int i = 0; i < ports.size(); ++i) {
            if (canOpenSerialPort(ports.at(i)))
                dsfComboBox->addItem(PortEntry(i + 1));
            QCoreApplication::processEvents();
        }
    }
}

void TDeviceSelectionForm::dsfOkBitBtnClick()
{
    const QString text = dsfComboBox->currentText();
    DeviceName = text;
    if (text.contains(kPortPrefix)) {
        DeviceType = TDeviceType::dtPort;
        ComNumber = text.mid(kPortPrefix.size()).trimmed().toInt();
    } else {
        DeviceType = TDeviceType::dtTapiDevice;
    }
    accept();
}

namespace {
class DialogSelector : public DeviceSelector {
public:
    bool selectDevice(DeviceSelectionRequest &request) override
    {
        TDeviceSelectionForm form(request.service, QApplication::activeWindow());
        form.ShowTapiDevices = request.showTapiDevices;
        form.ShowPorts = request.showPorts;
        form.DeviceName = request.deviceName;
        form.DeviceType = request.deviceType;
        form.ComNumber = request.comNumber;
        if (form.exec() != QDialog::Accepted)
            return false;
        request.deviceName = form.DeviceName;
        request.deviceType = form.DeviceType;
        request.comNumber = form.ComNumber;
        return true;
    }
};
} // namespace

void installDeviceSelectionDialog()
{
    installDeviceSelector(std::make_shared<DialogSelector>());
}

} // namespace tollvane::line
