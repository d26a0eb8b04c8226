/*
 * Keeps a list of device types, filled at load, and finds the first one registered that matches
 * and is available.
 */
#include "device_type.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace d3d8 {
namespace {

std::vector<const DeviceType*>& Registry()
{
    // A function-local static is built on first use, so registration works whatever order the
    // load-time initialisers run in.
    static std::vector<const DeviceType*> s_types;
    return s_types;
}

bool HalHidden()
{
    const char* value = std::getenv("D3D8_HAL");
    return value && std::strcmp(value, "0") == 0;
}

}  // namespace

void RegisterDeviceType(const DeviceType* type)
{
    if (type) Registry().push_back(type);
}

const DeviceType* FindDeviceType(D3DDEVTYPE type)
{
    if (type == D3DDEVTYPE_HAL && HalHidden()) return nullptr;
    for (const DeviceType* t : Registry()) {
        if (t->Type() == type && t->Available()) return t;
    }
    return nullptr;
}

}  // namespace d3d8
