#pragma once

#include <QString>

#include <stdexcept>

// Conversions of settings-file values the way the program has always read them.
namespace tollvane::records {

// A value that does not convert. what() is the text the user sees.
class ConvertError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A decimal integer with optional sign and surrounding blanks; anything else raises
// "'<text>' is not a valid integer value".
int settingToInteger(const QString &text);

// Any number (0 false, every other value true) or the words True / False in any
// letter case; anything else raises "'<text>' is not a valid boolean value".
bool settingToBoolean(const QString &text);

} // namespace tollvane::records
