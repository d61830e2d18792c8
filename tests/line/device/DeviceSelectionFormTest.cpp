// The device selection dialog, offscreen: what it lists, what it preselects, what OK
// stores, and the line device asking through it.
#include "DeviceFixture.h"

#include "line/ui/TDeviceSelectionForm.h"
#include "platform/ApdException.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

namespace tollvane::line::devicetest {
namespace {

class SelectionForm : public DeviceTest {
protected:
    void SetUp() override
    {
        ProviderLine voiceOnly = ScriptedProvider::defaultLine(QStringLiteral("Voice Line"));
        voiceOnly.mediaModes = MediaMode::AutomatedVoice; // unfit for the device's filtered list
        SetUpLines({ScriptedProvider::defaultLine(QStringLiteral("Modem Line")), voiceOnly});
        for (const char *name : {"ttyUSB0", "ttyS0"}) {
            QFile f(dev.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    QStringList items(const TDeviceSelectionForm &form) const
    {
        QStringList out;
        for (int i = 0; i < form.dsfComboBox->count(); ++i)
            out << form.dsfComboBox->itemText(i);
        return out;
    }
    QTemporaryDir dev;
};

TEST_F(SelectionForm, ListsEveryLineAndEachPortAndParsesThePortChoice)
{
    TDeviceSelectionForm form(nullptr, nullptr, dev.path());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Device Selection"));
    EXPECT_EQ(form.dsfOkBitBtn->text(), QStringLiteral("OK"));
    EXPECT_EQ(form.dsfCancelBitBtn->text(), QStringLiteral("Cancel"));
    EXPECT_TRUE(form.dsfOkBitBtn->isDefault());
    form.DeviceType = TDeviceType::dtPort;
    form.ComNumber = 2;
    form.show();
    EXPECT_EQ(items(form), (QStringList{QStringLiteral("Modem Line"), QStringLiteral("Voice Line"),
                                        QStringLiteral("Direct to COM1"), QStringLiteral("Direct to COM2")}));
    EXPECT_EQ(form.dsfComboBox->currentText(), QStringLiteral("Direct to COM2"));

    QTest::mouseClick(form.dsfOkBitBtn, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.DeviceType, TDeviceType::dtPort);
    EXPECT_EQ(form.ComNumber, 2);
    EXPECT_EQ(form.DeviceName, QStringLiteral("Direct to COM2"));
}

struct PreselectCase {
    const char *name;
    bool showTapi, showPorts;
    TDeviceType type;
    int com;
    const char *stored;
    const char *expected;
};

class Preselect : public SelectionForm, public ::testing::WithParamInterface<PreselectCase> {};

TEST_P(Preselect, ChoosesThePortThenTheStoredNameThenTheFirstEntry)
{
    const PreselectCase &c = GetParam();
    TDeviceSelectionForm form(nullptr, nullptr, dev.path());
    form.ShowTapiDevices = c.showTapi;
    form.ShowPorts = c.showPorts;
    form.DeviceType = c.type;
    form.ComNumber = c.com;
    form.DeviceName = QString::fromLatin1(c.stored);
    form.show();
    EXPECT_EQ(form.dsfComboBox->currentText(), QString::fromLatin1(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Preselect,
    ::testing::Values(
        PreselectCase{"StoredName", true, true, TDeviceType::dtTapiDevice, 0, "Voice Line", "Voice Line"},
        PreselectCase{"Port", true, true, TDeviceType::dtPort, 1, "Voice Line", "Direct to COM1"},
        PreselectCase{"UnknownName", true, true, TDeviceType::dtTapiDevice, 0, "Gone", "Modem Line"},
        PreselectCase{"PortsOnly", false, true, TDeviceType::dtTapiDevice, 0, "Modem Line", "Direct to COM1"},
        PreselectCase{"LinesOnly", true, false, TDeviceType::dtPort, 1, "", "Modem Line"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(SelectionForm, OkOnALineStoresItsName)
{
    TDeviceSelectionForm form(nullptr, nullptr, dev.path());
    form.show();
    form.dsfComboBox->setCurrentIndex(1);
    QTest::mouseClick(form.dsfOkBitBtn, Qt::LeftButton);
    EXPECT_EQ(form.DeviceType, TDeviceType::dtTapiDevice);
    EXPECT_EQ(form.DeviceName, QStringLiteral("Voice Line"));
}

// The line device asks through the installed dialog: it lists lines only.
class DeviceAsks : public SelectionForm {
protected:
    // Clicks `button` of the dialog once it is up.
    void clickWhenShown(const char *button, int index = -1)
    {
        QTimer::singleShot(0, [this, button, index] {
            auto *form = qobject_cast<TDeviceSelectionForm *>(QApplication::activeModalWidget());
            if (!form)
                return;
            shownItems = items(*form);
            if (index >= 0)
                form->dsfComboBox->setCurrentIndex(index);
            QTest::mouseClick(form->findChild<QPushButton *>(QString::fromLatin1(button)), Qt::LeftButton);
        });
    }
    QStringList shownItems;
};

TEST_F(DeviceAsks, CancelRaisesNoSelectAndOkChoosesTheLine)
{
    installDeviceSelectionDialog();
    TApdCustomTapiDevice d(nullptr);
    d.SetSelectedDevice(QStringLiteral("Not there"));

    clickWhenShown("dsfCancelBitBtn");
    EXPECT_THROW(d.ResolveDevice(), ETapiNoSelect);
    EXPECT_EQ(shownItems, (QStringList{QStringLiteral("Modem Line"), QStringLiteral("Voice Line")}));

    clickWhenShown("dsfOkBitBtn", 1);
    EXPECT_EQ(d.ResolveDevice(), 1);
    EXPECT_EQ(d.SelectedDevice(), QStringLiteral("Voice Line"));
}

TEST_F(DeviceAsks, CancelInsideTheVoiceCheckSwitchesVoiceOff)
{
    installDeviceSelectionDialog();
    TApdCustomTapiDevice d(nullptr);
    d.SetEnableVoice(true);
    clickWhenShown("dsfCancelBitBtn");
    EXPECT_THROW(d.SetSelectedDevice(QStringLiteral("Not there")), ETapiVoiceNotSupported);
    EXPECT_FALSE(d.EnableVoice());
}

} // namespace
} // namespace tollvane::line::devicetest
