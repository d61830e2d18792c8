#pragma once

#include <vector>

// Every line device of the process, for the broadcast of a new line device.
namespace tollvane::line {

class TApdCustomTapiDevice;

inline std::vector<TApdCustomTapiDevice *> &deviceRegistry()
{
    static std::vector<TApdCustomTapiDevice *> devices;
    return devices;
}

} // namespace tollvane::line
