/*
 * Presents the host's displays as Direct3D adapters: an adapter ordinal is the display index, and
 * each query goes to the win32 host layer with nothing cached here. The calls taking an ordinal
 * test it with AdapterExists, directly or through AdapterModes, before it is cast to the host's
 * signed index. Modes cross the border through ToD3D, which turns a bit depth into a format; a
 * depth without one becomes D3DFMT_UNKNOWN, and such modes are dropped or reported as failure.
 */
#include "adapters.h"

#include <cstdio>
#include <cstring>

#include "device_type.h"
#include "formats.h"
#include "platform_services.h"

namespace d3d8 {
namespace {

D3DDISPLAYMODE ToD3D(const win32::DisplayMode& m)
{
    return {m.width, m.height, m.refreshRate, DisplayFormatOfDepth(m.bitsPerPixel)};
}

}  // namespace

UINT AdapterCount()
{
    int count = win32::DisplayCount();
    // A negative count from the host becomes 0 instead of wrapping to a huge unsigned number that
    // would let every ordinal pass AdapterExists.
    return count > 0 ? static_cast<UINT>(count) : 0;
}

bool AdapterExists(UINT adapter) { return adapter < AdapterCount(); }

bool AdapterDesktopMode(UINT adapter, D3DDISPLAYMODE* mode)
{
    win32::DisplayMode m = {};
    if (!AdapterExists(adapter) || !win32::GetDesktopMode(static_cast<int>(adapter), &m)) return false;
    *mode = ToD3D(m);
    // The mode has been written even when this returns false for an unknown format, so callers
    // must go by the result.
    return mode->Format != D3DFMT_UNKNOWN;
}

std::vector<D3DDISPLAYMODE> AdapterModes(UINT adapter)
{
    std::vector<D3DDISPLAYMODE> modes;
    if (!AdapterExists(adapter)) return modes;
    const int display = static_cast<int>(adapter);
    // The first call, without a buffer, asks for the number of modes; the second fills the array.
    int count = win32::GetDisplayModes(display, nullptr, 0);
    if (count <= 0) return modes;
    std::vector<win32::DisplayMode> host(static_cast<size_t>(count));
    count = win32::GetDisplayModes(display, host.data(), count);
    if (count < 0) return modes;
    // The list can shrink between the two calls, and the unfilled tail must not be reported as
    // modes.
    if (static_cast<size_t>(count) < host.size()) host.resize(static_cast<size_t>(count));
    for (const win32::DisplayMode& m : host) {
        D3DDISPLAYMODE mode = ToD3D(m);
        if (mode.Format != D3DFMT_UNKNOWN) modes.push_back(mode);
    }
    return modes;
}

bool AdapterHasModeFormat(UINT adapter, D3DFORMAT format)
{
    for (const D3DDISPLAYMODE& m : AdapterModes(adapter)) {
        if (m.Format == format) return true;
    }
    return false;
}

bool AdapterIdentifier(UINT adapter, D3DADAPTER_IDENTIFIER8* identifier)
{
    if (!AdapterExists(adapter)) return false;
    char name[MAX_DEVICE_IDENTIFIER_STRING] = {};
    char description[MAX_DEVICE_IDENTIFIER_STRING] = {};
    if (!win32::GetDisplayName(static_cast<int>(adapter), name, sizeof name, description, sizeof description)) {
        return false;
    }
    std::memset(identifier, 0, sizeof *identifier);
    // snprintf cuts long names to the field and always terminates them.
    std::snprintf(identifier->Driver, sizeof identifier->Driver, "%s", name[0] ? name : "display");
    std::snprintf(identifier->Description, sizeof identifier->Description, "%s",
                  description[0] ? description : name);
    const DeviceType* hal = FindDeviceType(D3DDEVTYPE_HAL);
    // When the hardware device type has a description of its own, it replaces the display's.
    if (hal && hal->AdapterDescription()) {
        std::snprintf(identifier->Description, sizeof identifier->Description, "%s", hal->AdapterDescription());
    }
    identifier->DriverVersion.HighPart = (8 << 16) | 1;  // 8.1
    identifier->DriverVersion.LowPart = 0;
    // A stable identifier per display: the adapter ordinal in an otherwise fixed GUID.
    identifier->DeviceIdentifier = {0x50560d38u + adapter, 0x0008, 0x4d38, {0x9a, 0x17, 0x3c, 0x51, 0x0e, 0x2a, 0x70, 0x08}};
    return true;
}

bool AdapterSetMode(UINT adapter, const D3DDISPLAYMODE* mode)
{
    if (!AdapterExists(adapter)) return false;
    if (!mode) return win32::SetDisplayMode(static_cast<int>(adapter), nullptr);
    win32::DisplayMode m = {mode->Width, mode->Height, mode->RefreshRate, DepthOfDisplayFormat(mode->Format)};
    return win32::SetDisplayMode(static_cast<int>(adapter), &m);
}

}  // namespace d3d8
