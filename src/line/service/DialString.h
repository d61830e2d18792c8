#pragma once

#include <QString>

#include <optional>

// What may be dialled, and turning a canonical number into a dialable one.
namespace tollvane::line {

// Digits, "*", "#", and the dial modifiers "," (pause), "!" (flash), "W" (wait for
// dial tone), "P" / "T" (pulse / tone), with " " and "-" as separators. The empty
// string is valid: it takes the line without dialling.
bool isDialString(const QString &text);

// A canonical number "+CC (AREA) SUBSCRIBER" becomes what this line dials: within our
// own country (86) "0" + area + subscriber, otherwise "00" + country + area +
// subscriber; separators are dropped and anything after "|" or "^" (subaddress, name)
// is left out. Any other text must already be a dial string and is returned as it is.
// Nothing for an empty or undiallable text.
std::optional<QString> translateToDialable(const QString &address);

} // namespace tollvane::line
