#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The dialogs the page's fields open: the font choice, the text file and the picture
// file. Tests replace them, since a dialog waits for a person.
namespace tollvane::fax::ui {

struct ChosenFont {
    QFont font;
    QColor colour;
};

struct DesignDialogs {
    std::function<std::optional<ChosenFont>(QWidget *parent, const ChosenFont &current)> chooseFont;
    std::function<QString(QWidget *parent)> openTextFile;
    std::function<QString(QWidget *parent)> openPictureFile;

    // The platform's dialogs.
    static DesignDialogs standard();
};

} // namespace tollvane::fax::ui
