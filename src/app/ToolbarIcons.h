#pragma once

#include <QIcon>

// The 32 x 32 pictures of the main window's toolbar, drawn at start so that no
// image files have to ship with the program.
namespace tollvane::app {

enum class ToolIcon {
    StartCall,
    HangUp,
    RecordNow,
    Settings,
    Groups,
    AddressBook,
    FaxMode,
    MakeGreeting,
    VoiceFormat,
    PlayMessages,
    About,
    Instructions,
    Exit,
};

QIcon toolbarIcon(ToolIcon which);

} // namespace tollvane::app
