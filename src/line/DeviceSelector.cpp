#include "line/DeviceSelector.h"

#include <utility>

namespace tollvane::line {
namespace {
std::shared_ptr<DeviceSelector> &current()
{
    static std::shared_ptr<DeviceSelector> instance;
    return instance;
}
} // namespace

std::shared_ptr<DeviceSelector> installDeviceSelector(std::shared_ptr<DeviceSelector> selector)
{
    return std::exchange(current(), std::move(selector));
}

std::shared_ptr<DeviceSelector> deviceSelector()
{
    return current();
}

} // namespace tollvane::line
