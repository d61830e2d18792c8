#pragma once

#include <QLatin1String>
#include <QString>

// Names stored in the settings file "phoneset.ini". They are the file's format: users'
// existing files carry exactly these spellings, so never rename one. Every reader and
// writer in the program takes the names from here.
namespace tollvane::settings {

inline constexpr QLatin1String kFileName("phoneset.ini");

// [MODEM]: the line and the answering machine.
inline constexpr QLatin1String kModem("MODEM");
inline constexpr QLatin1String kSettle("settle");     // "1" once the settings window saved; gates the rest
inline constexpr QLatin1String kName("name");         // telephony line name
inline constexpr QLatin1String kRingNum("ringnum");   // rings before answering
inline constexpr QLatin1String kWaveFile("wavefile"); // greeting file
inline constexpr QLatin1String kVcast("vcast");       // monitor the recording on the sound card
inline constexpr QLatin1String kSpass("spass");       // ignore silence while recording
inline constexpr QLatin1String kOutPre("outpre");     // dial the outside-line prefix
inline constexpr QLatin1String kPreNum("prenum");     // the outside-line prefix

// Defaults of the [MODEM] readers.
inline constexpr QLatin1String kSettleDefault("0");
inline constexpr QLatin1String kNameDefault("aa");
inline constexpr QLatin1String kRingNumDefault("0");
inline constexpr QLatin1String kWaveFileDefault("ask.wav");
inline constexpr QLatin1String kVcastDefault("0");
inline constexpr QLatin1String kSpassDefault("0");
inline constexpr QLatin1String kOutPreDefault("0");
inline constexpr QLatin1String kPreNumDefault("");

// [depart]: contact groups, keys "part0", "part1", ... in display order.
inline constexpr QLatin1String kDepart("depart");
inline constexpr QLatin1String kPartPrefix("part");
inline QString partKey(int index)
{
    return kPartPrefix + QString::number(index);
}
// What a missing group key reads as.
inline QString defaultGroupName()
{
    return QStringLiteral("我的朋友");
}

// [song]: touch-tone key text -> full path of a wave file. Key "1" is reserved.
inline constexpr QLatin1String kSong("song");
inline constexpr QLatin1String kReservedSongKey("1");

} // namespace tollvane::settings
