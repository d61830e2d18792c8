#pragma once

#include <QScrollArea>

#include <functional>

namespace tollvane::fax::ui {

// The scroll box around the page; tells the rulers where the page has been scrolled to.
class TFaxScrollBox : public QScrollArea {
    Q_OBJECT
public:
    explicit TFaxScrollBox(QWidget *parent = nullptr);

    std::function<void(int horizontal, int vertical)> OnScroll;
    std::function<void()> OnResize;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

} // namespace tollvane::fax::ui
