#pragma once

#include <QDialog>
#include <QString>

#include <functional>

class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace tollvane::app {

// "音乐列表": which wave file a caller hears for each touch-tone key in song mode; the
// rows are section [song] of the settings file. Shown modally from the settings
// window's "音乐". The list is reloaded at every show; only "退出并保存" writes it.
class Tyylistfrm : public QDialog {
public:
    explicit Tyylistfrm(QWidget *parent = nullptr,
                        const QString &settingsPath = QStringLiteral("phoneset.ini"));

    QTreeWidget *ListView1; // 按键编号 | 音乐文件路径
    QLabel *Label1;         // 按键编号：
    QLineEdit *Edit1;
    QLabel *Label2; // 音乐文件：
    QLineEdit *Edit2;
    QPushButton *Button1; // ..
    QPushButton *Button2; // 添加新按键
    QPushButton *Button3; // 退出并保存
    // Made on the first click of "..": a file dialog is costly to build, and the
    // window itself is made at every start.
    QFileDialog *OpenDialog1 = nullptr;

    void FormShow();
    void Button1Click();
    void Button2Click();
    void Button3Click();

    // Runs OpenDialog1 and returns its file name afterwards, confirmed or not. Tests
    // replace it, since a file dialog waits for a person.
    using FileChooser = std::function<QString()>;
    void setFileChooserForTesting(FileChooser chooser) { m_chooser = std::move(chooser); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString m_settingsPath;
    FileChooser m_chooser;
    QString m_lastChosen; // the dialog's file name: the one chosen last time
};

} // namespace tollvane::app
