#pragma once

#include "fax/design/Design.h"
#include "platform/Fonts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace tollvane::fax::design::test {

// Fonts named as Windows names them draw with the installed faces, as in the program.
class DesignTest : public ::testing::Test {
protected:
    void SetUp() override { fonts::installSubstitutions(); }
};

// Answers the message boxes that open while it lives (with `button`), keeping their texts.
class MessageBoxAnswerer {
public:
    explicit MessageBoxAnswerer(QMessageBox::StandardButton button = QMessageBox::Ok) : m_button(button)
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible()) {
                    texts << box->text();
                    if (QAbstractButton *b = box->button(m_button))
                        b->click();
                    else
                        box->accept();
                }
        });
        m_timer.start();
    }
    QStringList texts;

private:
    QMessageBox::StandardButton m_button;
    QTimer m_timer;
};

// A summary of a design that two equal designs share, field for field.
inline std::string describe(const Design &d)
{
    std::string s =
        "page " + std::to_string(d.PageWidthPixels()) + "x" + std::to_string(d.PageHeightPixels()) + " in " +
        std::to_string(d.page().PageWidthInches()) + "x" + std::to_string(d.page().PageHeightInches()) +
        " metric " + std::to_string(d.Metric()) + " size " + std::to_string(d.PageSizeIndex) + " reserved0 " +
        std::to_string(d.Reserved[0]) + " reserved1022 " + std::to_string(d.Reserved[1022]) + "\n";
    for (const auto &f : d.page().Fields()) {
        s += (f->isText() ? "text " : "image ") + std::to_string(f->left) + "," + std::to_string(f->top) +
             " " + std::to_string(f->width) + "x" + std::to_string(f->height);
        if (f->isText())
            s += " font " + f->font.Name.toHex().toStdString() + "/" + std::to_string(f->font.Height) + "/" +
                 std::to_string(f->font.Size) + "/" + std::to_string(f->font.Bold) +
                 std::to_string(f->font.Italic) + std::to_string(f->font.Underline) +
                 std::to_string(f->font.StrikeOut) + " text [" + f->text.toStdString() + "]";
        else
            s += " picture " + std::to_string(f->picture.width()) + "x" + std::to_string(f->picture.height());
        s += "\n";
    }
    return s;
}

} // namespace tollvane::fax::design::test
