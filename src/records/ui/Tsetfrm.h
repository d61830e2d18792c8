#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFileDialog;
class QLineEdit;
class QPushButton;

namespace tollvane::line {
class TApdTapiDevice;
}

// "参数设置": edits section MODEM of the settings file: the line, the greeting, the
// rings before answering, the sound-card monitor, the outside-line prefix and the
// silence filter. Shown modally from the main window; it has no close box and is
// left with "返回" or through "音乐".
namespace tollvane::records {

class Tsetfrm : public QDialog {
    Q_OBJECT
public:
    explicit Tsetfrm(QWidget *parent = nullptr, const QString &settingsPath = QStringLiteral("phoneset.ini"));
    ~Tsetfrm() override;

    // The music list, shown modally by "音乐"; this window closes when it does.
    void setMusicListWindow(QWidget *window) { m_musicList = window; }

    // Runs OpenDialog1 and gives the chosen file, or an empty text on cancel. Tests
    // replace it, since a file dialog waits for a person.
    using GreetingChooser = std::function<QString()>;
    void setGreetingChooserForTesting(GreetingChooser chooser) { m_chooser = std::move(chooser); }

    QComboBox *ComboBox1; // 选择所用MODEM：
    QLineEdit *Edit2;     // 选择播放语音： (read-only)
    QPushButton *Button3; // …
    QLineEdit *Edit1;     // 自动应答响铃次数：
    QCheckBox *CheckBox2; // 声卡扩音
    QCheckBox *CheckBox4; // 外线加拨号码：
    QLineEdit *edit3;     // the prefix
    QCheckBox *CheckBox5; // 过滤静音（电话信号弱，录音时选用）
    QPushButton *Button1; // 保存
    QPushButton *Button4; // 音乐
    QPushButton *Button2; // 返回
    line::TApdTapiDevice *ApdTapiDevice1;
    // The greeting's file-open dialog, made at its first use (a file dialog is costly
    // to build and most starts never open it).
    QFileDialog *OpenDialog1();

    void FormShow();
    void Button1Click();
    void Button3Click();
    void Button4Click();
    void Button2Click();
    void CheckBox5Click();

signals:
    // The silence filter's box changed (by a click or while loading): the main window's
    // SilenceFilter follows at once.
    void silenceFilterChanged(bool on);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString m_settingsPath;
    std::unique_ptr<line::TApdTapiDevice> m_device;
    QPointer<QWidget> m_musicList;
    QFileDialog *m_openDialog = nullptr;
    QString m_lastGreeting; // the file OpenDialog1 gave last
    GreetingChooser m_chooser;
};

} // namespace tollvane::records
