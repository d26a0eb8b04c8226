// Adapters are the host's displays; their modes are read afresh at every call, since a
// full-screen device or the host may change them.
#pragma once

#include <d3d8.h>

#include <string>
#include <vector>

namespace d3d8 {

UINT AdapterCount();
bool AdapterExists(UINT adapter);
bool AdapterDesktopMode(UINT adapter, D3DDISPLAYMODE* mode);
// Every mode of every format we can show, in the host's order.
std::vector<D3DDISPLAYMODE> AdapterModes(UINT adapter);
bool AdapterHasModeFormat(UINT adapter, D3DFORMAT format);
bool AdapterIdentifier(UINT adapter, D3DADAPTER_IDENTIFIER8* identifier);
// Switches the adapter's display; null restores the desktop mode.
bool AdapterSetMode(UINT adapter, const D3DDISPLAYMODE* mode);

}  // namespace d3d8
