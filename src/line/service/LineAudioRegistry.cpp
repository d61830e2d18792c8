#include "line/service/LineAudioRegistry.h"

#include <map>

namespace tollvane::line {

namespace {

struct Registry {
    std::map<int, std::shared_ptr<CallAudio>> audio;
    int next = 1;
};

Registry &registry()
{
    static Registry r;
    return r;
}

} // namespace

int registerLineAudio(std::shared_ptr<CallAudio> audio)
{
    Registry &r = registry();
    const int id = r.next++;
    r.audio.emplace(id, std::move(audio));
    return id;
}

void unregisterLineAudio(int id)
{
    registry().audio.erase(id);
}

std::shared_ptr<CallAudio> lineAudio(int id)
{
    auto &audio = registry().audio;
    auto it = audio.find(id);
    return it == audio.end() ? nullptr : it->second;
}

} // namespace tollvane::line
