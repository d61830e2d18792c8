#pragma once

#include <QChar>
#include <QDateTime>
#include <QString>

namespace tollvane::app {

// "wavers/" + kind ('P' a caller's message, 'H' a conversation) + time stamp + "D" +
// number + ".wav". The number comes from outside (caller ID) or was typed: it is made a
// plain name first, so it can never leave the folder.
QString recordingFileName(QChar kind, const QString &number, const QDateTime &ended);

} // namespace tollvane::app
