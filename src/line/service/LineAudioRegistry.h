#pragma once

#include "line/service/CallAudio.h"

#include <memory>

// Device ids of call audio. The telephony service gives each call that has audio one
// id (lineGetID "wave/in", "wave/out" and "comm/datamodem" all name it); the wave
// devices and the data channel under the fax engine turn it back into the call's
// CallAudio. Ids are positive and never reused within a process, so a stale id finds
// nothing instead of another call. GUI thread only.
namespace tollvane::line {

int registerLineAudio(std::shared_ptr<CallAudio> audio);
void unregisterLineAudio(int id);
// Null for an unknown or released id.
std::shared_ptr<CallAudio> lineAudio(int id);

} // namespace tollvane::line
