#pragma once

#include "voiceconv/MMWave.h"

#include <QDialog>

#include <functional>

class QFileDialog;
class QLineEdit;
class QPushButton;
class QProgressBar;

namespace tollvane::voiceconv {

// "语音格式转换": turns a PC wave file into the line's voice format.
class TPcmcovfrm : public QDialog {
    Q_OBJECT
public:
    explicit TPcmcovfrm(QWidget *parent = nullptr);

    enum class MessageKind { Plain, Information, Error };
    // How the window tells the user; tests replace it to see the texts.
    std::function<void(MessageKind, const QString &)> showMessage;
    // The conversion's hooks (free space); the block hook is the window's own.
    ConversionHooks hooks;

    QLineEdit *Edit1;
    QLineEdit *Edit2;
    QPushButton *Button2;
    QPushButton *Button3;
    QPushButton *Button4;
    QPushButton *Button5;
    QFileDialog *waveopendlg(); // made at first use
    QFileDialog *savedlg();     // made at first use
    TMMWaveFile MMWaveFile1;

    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    bool converting() const { return m_converting; }

private:
    QString chooseWith(QFileDialog *dialog, QString &last);

    QProgressBar *m_progress;
    QFileDialog *m_waveopendlg = nullptr;
    QFileDialog *m_savedlg = nullptr;
    QString m_lastSource;
    QString m_lastTarget;
    bool m_converting = false;
};

} // namespace tollvane::voiceconv
