#pragma once

#include "platform/ApdException.h"

#include <QString>

// The wave errors of the voice device, all raised as ETapiWaveFail.
namespace tollvane::line {

[[noreturn]] inline void raiseWave(int code)
{
    throw ETapiWaveFail(code, apd::errorMessage(code));
}

[[noreturn]] inline void raiseWave(int code, const QString &text)
{
    throw ETapiWaveFail(code, text.left(128));
}

inline const QString kMmioWriteError = QStringLiteral("MMIO Write Error");
inline const QString kWaveFileError = QStringLiteral("TAPI wave file error");

} // namespace tollvane::line
