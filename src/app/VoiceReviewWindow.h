#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace tollvane::line {
class SoundService;
}

namespace tollvane::app {

// "录音回顾": lists the recordings in "wavers" (conversations "H…", messages "P…"),
// plays them on the sound card, stops and deletes them. The list is rebuilt only when
// a category is chosen.
class Tvoicefrm : public QWidget {
public:
    // `sound`: the simple sound service to play through (the process's one by default).
    explicit Tvoicefrm(QWidget *parent = nullptr, line::SoundService *sound = nullptr);

    QLabel *Label1;        // 选择录音文件:
    QComboBox *ComboBox1;  // 呼出记录 / 呼入记录
    QListWidget *ListBox1; // file names of the chosen category
    QPushButton *Button1;  // 播放
    QPushButton *Button2;  // 停止
    QPushButton *Button4;  // 删除
    QPushButton *Button3;  // 退出

    void ComboBox1Click();
    void Button1Click();
    void Button2Click();
    void Button4Click();
    void Button3Click();

protected:

private:
    line::SoundService &sound() const;
    line::SoundService *m_sound;
};

} // namespace tollvane::app
