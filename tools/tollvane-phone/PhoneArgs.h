#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The command line of tollvane-phone, checked completely before anything connects.
namespace tollvane::phone {

struct Step {
    enum class Kind {
        WaitAnswer,
        Wait,
        Keys,
        KeysInBand,
        Play,
        Tone,
        Silence,
        Noise,
        Hangup,
        WaitHangup,
        FaxSend,
        FaxReceive
    };
    Kind kind;
    QString text;        // the step as written
    QString argument;    // digits or file
    double seconds = -1; // -1: not given
    double value = 0;    // tone Hz, noise level
};

struct Args {
    enum class Command { Call, Answer, Status, Modem };
    Command command = Command::Status;
    QString home;
    // call
    QString from, name, cid = QStringLiteral("number"), media = QStringLiteral("voice");
    // answer
    QString number;
    QString mode; // "after-rings", "busy", "no-answer"
    int rings = 0;
    double setupDelay = -1; // seconds; -1: the exchange's own
    QString record;
    // fax steps
    QString faxId;      // our identifier towards the program; default: our number
    bool ecm = true;    // offer error correction
    QString faxReceive; // answer: the dialled number is a fax machine receiving into this file
    // modem
    QString pty; // where the pseudo-terminal is linked
    std::vector<Step> steps;

    bool hasFaxStep() const;
};

// Parses the arguments after the program name; on error returns nothing and sets `error`.
std::optional<Args> parseArgs(const QStringList &arguments, QString *error);
std::optional<Step> parseStep(const QString &text, QString *error);

} // namespace tollvane::phone
