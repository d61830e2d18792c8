#pragma once

#include "fax/FaxConverter.h"

#include <QMainWindow>

#include <functional>

class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QToolBar;
class QToolButton;

namespace tollvane::fax::ui {

class TFaxDesigner;

// "传真工程文件制作": the page designer window. One design at a time, laid out with the
// mouse, kept as a fax project file (".fcp") and generated into a fax page in the unsent
// box. Created hidden at start; every showing starts an empty design.
class TDrawForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TDrawForm(QWidget *parent = nullptr);
    ~TDrawForm() override;

    TFaxDesigner *Designer = nullptr;
    QString ProjectFile;                     // empty for a new design
    QProgressBar *GenerationMeter = nullptr; // only while a page is generated
    FaxConverter FaxConverter1;

    QToolBar *ToolBar1;
    QToolButton *ToolButton1; // 文件管理, with Pop2
    QMenu *Pop2;
    QAction *N29, *N30, *N31, *N32, *N33; // 新  建, 打  开, 保  存, 另存为, 设  置
    QToolButton *ToolButton5;             // 生成传真页
    QToolButton *ToolButton7;             // 设计模式
    QToolButton *ToolButton6;             // 编辑模式
    QToolButton *ToolButton2;             // 文本字段
    QToolButton *ToolButton9;             // 载入文本
    QToolButton *ToolButton17;            // 选择字体
    QToolButton *ToolButton11;            // 图像字段
    QToolButton *ToolButton10;            // 载入图像
    QToolButton *ToolButton12;            // 删除所选
    QToolButton *ToolButton3;             // 水平居中
    QToolButton *ToolButton4;             // 垂直居中
    QToolButton *ToolButton8;             // 传真主窗口
    QFrame *Panel3;
    QFrame *StatusPanel;
    QFrame *Panel1;
    QLabel *PositionLbl;
    QFrame *ProgressPanel;

    // "传真主窗口": the workspace selects its unsent box and lists it again.
    std::function<void()> OnBackToWorkspace;

    // The dialogs and the input box wait for a person; tests replace them. An empty
    // text is a cancel.
    std::function<QString(QWidget *)> chooseOpenFile;
    std::function<QString(QWidget *)> chooseSaveFile;
    std::function<QString(QWidget *)> askFaxName;
    // The page options dialog, shown modally: returns whether it closed with OK.
    std::function<bool(class TPageOptionsForm &)> runPageOptions;

    void MakeDesigner();
    void FormShow();
    void FormActivate();
    void UpdateButtons(bool selected);
    void ShowPosition(int left, int top, int width, int height);

    void N29Click();          // 新  建
    void N30Click();          // 打  开
    void N31Click();          // 保  存
    void N32Click();          // 另存为
    void N33Click();          // 设  置
    void ToolButton5Click();  // 生成传真页
    void ToolButton7Click();  // 设计模式
    void ToolButton6Click();  // 编辑模式
    void ToolButton2Click();  // 文本字段
    void ToolButton9Click();  // 载入文本
    void ToolButton17Click(); // 选择字体
    void ToolButton11Click(); // 图像字段
    void ToolButton10Click(); // 载入图像
    void ToolButton12Click(); // 删除所选
    void ToolButton3Click();  // 水平居中
    void ToolButton4Click();  // 垂直居中
    void ToolButton8Click();  // 传真主窗口

    // The window's client width for MakeDesigner: the screen's when shown maximised.
    int clientWidth() const;

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildLayout();
    void saveTo(const QString &path);
    void converterStatus(const ConverterStatus &status);

    QString m_openDialogFileName; // what the open dialog shows next time
    bool m_generating = false;
};

} // namespace tollvane::fax::ui
