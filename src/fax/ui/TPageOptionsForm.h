#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tollvane::fax::ui {

// "页面设置": the paper size, the unit and the grid of a page design. The designer window
// fills it, shows it modally and reads the values back after OK; a new one is made for
// each use.
class TPageOptionsForm : public QDialog {
    Q_OBJECT
public:
    explicit TPageOptionsForm(QWidget *parent = nullptr);

    // MeasurementRadioGroup "单位" with its two items.
    QGroupBox *MeasurementRadioGroup;
    QRadioButton *InchesItem;      // 英寸
    QRadioButton *MillimetresItem; // 毫米
    QGroupBox *PageSizeGroupBox;
    QComboBox *PageSizeComboBox;
    QLabel *PageWidthLbl;
    QLineEdit *PageWidthEdit;
    QLabel *PageHeightLbl;
    QLineEdit *PageHeightEdit;
    QGroupBox *GridOptionsGroupBox;
    QCheckBox *ShowGridCheckBox;
    QCheckBox *SnapToGridCheckBox;
    QLabel *Label5;
    QLineEdit *HorzGridSpacingEdit;
    QLabel *Label6;
    QLineEdit *VertGridSpacingEdit;
    QPushButton *Button1; // 确定
    QPushButton *Button2; // 取消

    bool OptionsChanged = false;
    bool Metric() const { return m_metric; }
    int PageSizeIndex() const { return m_pageSizeIndex; }
    double PageWidth() const { return m_pageWidth; }
    double PageHeight() const { return m_pageHeight; }

    void SetMetric(bool on);
    void SetPageSize(int i);

    void Button1Click();

    // The width or height text: up to 15 significant digits, no trailing zeros.
    static QString sizeText(double value);

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void pageSizeChanged(int i);
    bool mayClose();
    bool checkSpacing(QLineEdit *edit, const QString &message);

    bool m_metric = false;
    int m_pageSizeIndex = 0;
    double m_pageWidth = 0, m_pageHeight = 0;
    bool m_accepting = false;
};

} // namespace tollvane::fax::ui
