/*
 * Builds the table of adapters, devices and display modes the shell can use and picks the device
 * it starts with. For each adapter, one pass gathers the distinct modes and their formats, and
 * then the HAL and the REF device are tested against that same list. Records are filled in place
 * and count once the counter is raised, so an adapter without devices or a device without modes
 * gives its slot to the next. What the HAL tests show is gathered across adapters and later
 * explains a start on REF.
 */
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ShellApp.h"

// Working data of one adapter pass. Modes and formats past the tables' sizes are
// ignored: a mode whose format finds no room in the format list is dropped with it.
struct ShellAdapterPass {
    ShellCandidateMode candidates[SHELL_MAX_CANDIDATE_MODES];
    UINT candidateCount;
    D3DFORMAT formats[SHELL_MAX_FORMATS];  // formats[0] is the desktop format
    UINT formatCount;
};

// What the hardware device showed across all adapters; picks the fallback warning.
struct ShellHardwareFindings {
    // Set when CheckDeviceType accepts a HAL format, before vertex processing and depth are looked
    // at, so it can be TRUE while halHasMode stays FALSE.
    BOOL halSeen;
    BOOL halCanWindow;
    BOOL halDesktopOk;
    // TRUE once a candidate's format passed all tests, even if the device's mode table was already
    // full.
    BOOL halHasMode;
};

namespace {

BOOL IsSixteenBit(D3DFORMAT format)
{
    return format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5;
}

int FindFormat(const ShellAdapterPass& pass, D3DFORMAT format)
{
    for (UINT i = 0; i < pass.formatCount; ++i)
        if (pass.formats[i] == format)
            return static_cast<int>(i);
    return -1;
}

// The refresh rate is not compared, so a size listed at both 60 and 75 Hz becomes one candidate.
BOOL HasCandidate(const ShellAdapterPass& pass, const D3DDISPLAYMODE& mode)
{
    for (UINT i = 0; i < pass.candidateCount; ++i) {
        const ShellCandidateMode& c = pass.candidates[i];
        if (c.width == mode.Width && c.height == mode.Height && c.format == mode.Format)
            return TRUE;
    }
    return FALSE;
}

// Needs formats[0] and formatCount set beforehand, because the desktop format must keep index 0
// whatever the modes bring.
void CollectCandidates(IDirect3D8* direct3D, UINT ordinal, ShellAdapterPass& pass)
{
    const UINT modeCount = direct3D->GetAdapterModeCount(ordinal);
    for (UINT m = 0; m < modeCount; ++m) {
        D3DDISPLAYMODE mode;
        std::memset(&mode, 0, sizeof(mode));
        if (FAILED(direct3D->EnumAdapterModes(ordinal, m, &mode)))
            continue;
        if (mode.Width < 640 || mode.Height < 400)
            continue;
        // A full candidate table is noticed before the format is looked up, so a mode dropped here
        // leaves no unused format behind.
        if (HasCandidate(pass, mode) || pass.candidateCount >= SHELL_MAX_CANDIDATE_MODES)
            continue;
        if (FindFormat(pass, mode.Format) < 0) {
            if (pass.formatCount >= SHELL_MAX_FORMATS)
                continue;
            pass.formats[pass.formatCount++] = mode.Format;
        }
        ShellCandidateMode& candidate = pass.candidates[pass.candidateCount++];
        candidate.width = mode.Width;
        candidate.height = mode.Height;
        candidate.format = mode.Format;
    }
    // This order carries over to the modes of each device and decides which 640 x 480 mode
    // DefaultModeIndex meets first.
    std::qsort(pass.candidates, pass.candidateCount, sizeof(ShellCandidateMode), CompareModes);
}

// At every 640 x 480 mode the selection moves there; a 16-bit one ends the walk.
UINT DefaultModeIndex(const ShellDevice& device)
{
    // Stays 0, the first mode in sorted order, when there is no 640 x 480 mode. If none of the 640
    // x 480 modes is 16-bit, the last of them wins.
    UINT index = 0;
    for (UINT m = 0; m < device.modeCount; ++m) {
        const ShellMode& mode = device.modes[m];
        if (mode.width == 640 && mode.height == 480) {
            index = m;
            if (IsSixteenBit(mode.format))
                break;
        }
    }
    return index;
}

}  // namespace

// A driver may report any 32-bit format number, beyond those the enumeration names, so
// the stored bits are read as the signed number they are, not through the enumeration.
static int FormatNumber(const D3DFORMAT& format)
{
    static_assert(sizeof(D3DFORMAT) == sizeof(int32_t), "formats are 32-bit");
    int32_t number = 0;
    std::memcpy(&number, &format, sizeof(number));
    return number;
}

// Order for qsort: format number descending, then width and height ascending. D3DFMT_R5G6B5 (23)
// at 800 x 600 therefore comes before D3DFMT_X8R8G8B8 (22) at 640 x 480. Comparing instead of
// subtracting keeps the sign right for formats whose difference would overflow an int.
int CompareModes(const void* a, const void* b)
{
    const ShellCandidateMode* left = static_cast<const ShellCandidateMode*>(a);
    const ShellCandidateMode* right = static_cast<const ShellCandidateMode*>(b);
    const int leftFormat = FormatNumber(left->format);
    const int rightFormat = FormatNumber(right->format);
    if (leftFormat != rightFormat)
        return leftFormat > rightFormat ? -1 : 1;
    if (left->width != right->width)
        return left->width < right->width ? -1 : 1;
    if (left->height != right->height)
        return left->height < right->height ? -1 : 1;
    return 0;
}

HRESULT CShellApp::EnumerateDevices()
{
    ShellHardwareFindings findings = {FALSE, FALSE, FALSE, FALSE};
    m_adapterCount = 0;
    // The adapter count is asked again after every adapter; adapters past the table
    // are ignored.
    for (UINT ordinal = 0; ordinal < m_direct3D->GetAdapterCount(); ++ordinal) {
        if (m_adapterCount >= SHELL_MAX_ADAPTERS)
            break;
        EnumerateAdapter(ordinal, findings);
    }
    if (m_adapterCount == 0)
        return ShellErrorNoDevice;
    return ChooseStartingDevice(findings);
}

void CShellApp::EnumerateAdapter(UINT ordinal, ShellHardwareFindings& findings)
{
    // A dropped adapter's record is reused by the next one.
    ShellAdapter& adapter = m_adapters[m_adapterCount];
    std::memset(&adapter, 0, sizeof(adapter));
    adapter.ordinal = ordinal;
    m_direct3D->GetAdapterIdentifier(ordinal, D3DENUM_NO_WHQL_LEVEL, &adapter.identifier);
    m_direct3D->GetAdapterDisplayMode(ordinal, &adapter.desktopMode);
    adapter.deviceCount = 0;
    adapter.deviceIndex = 0;

    ShellAdapterPass* pass = new ShellAdapterPass;
    std::memset(pass, 0, sizeof(*pass));
    pass->formats[0] = adapter.desktopMode.Format;
    pass->formatCount = 1;
    CollectCandidates(m_direct3D, ordinal, *pass);

    // HAL goes first to get the lower device index; ChooseStartingDevice stops at the first
    // windowed device and so prefers it to REF on the same adapter.
    EnumerateDeviceType(adapter, D3DDEVTYPE_HAL, "HAL", *pass, findings);
    EnumerateDeviceType(adapter, D3DDEVTYPE_REF, "REF", *pass, findings);
    delete pass;

    if (adapter.deviceCount > 0)
        ++m_adapterCount;
}

// Tests each format once and hands the result to all modes of that format, which therefore share
// one behavior and one depth format.
void CShellApp::EnumerateDeviceType(ShellAdapter& adapter, D3DDEVTYPE type, const char* label,
                                    const ShellAdapterPass& pass, ShellHardwareFindings& findings)
{
    if (adapter.deviceCount >= SHELL_MAX_DEVICES)
        return;
    ShellDevice& device = adapter.devices[adapter.deviceCount];
    std::memset(&device, 0, sizeof(device));
    device.type = type;
    m_direct3D->GetDeviceCaps(adapter.ordinal, type, &device.caps);
    device.label = label;
    device.windowedSamples = D3DMULTISAMPLE_NONE;
    device.fullscreenSamples = D3DMULTISAMPLE_NONE;

    const BOOL canRenderWindowed = (device.caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED) ? TRUE : FALSE;
    BOOL accepted[SHELL_MAX_FORMATS];
    DWORD behavior[SHELL_MAX_FORMATS];
    D3DFORMAT depth[SHELL_MAX_FORMATS];
    for (UINT i = 0; i < pass.formatCount; ++i) {
        const D3DFORMAT format = pass.formats[i];
        accepted[i] = FALSE;
        behavior[i] = 0;
        depth[i] = D3DFMT_UNKNOWN;
        // The format stands for both display and back buffer, and FALSE asks about full-screen
        // use.
        if (FAILED(m_direct3D->CheckDeviceType(adapter.ordinal, type, format, format, FALSE)))
            continue;
        if (type == D3DDEVTYPE_HAL) {
            findings.halSeen = TRUE;
            if (canRenderWindowed) {
                findings.halCanWindow = TRUE;
                if (i == 0)
                    findings.halDesktopOk = TRUE;
            }
        }
        accepted[i] = ChooseBehavior(device.caps, format, &behavior[i]);
        if (accepted[i] && m_wantDepthBuffer && !PickDepthStencilFormat(adapter.ordinal, type, format, &depth[i]))
            accepted[i] = FALSE;
    }

    for (UINT c = 0; c < pass.candidateCount; ++c) {
        const int i = FindFormat(pass, pass.candidates[c].format);
        if (i < 0 || !accepted[i])
            continue;
        if (type == D3DDEVTYPE_HAL)
            findings.halHasMode = TRUE;
        if (device.modeCount >= SHELL_MAX_MODES)
            continue;  // surplus modes are ignored
        ShellMode& mode = device.modes[device.modeCount++];
        mode.width = pass.candidates[c].width;
        mode.height = pass.candidates[c].height;
        mode.format = pass.candidates[c].format;
        mode.behavior = behavior[i];
        mode.depthFormat = depth[i];
    }

    device.modeIndex = DefaultModeIndex(device);
    // Index 0 is the desktop format, which a windowed back buffer uses, so a device that fails it
    // stays full-screen even if its caps allow windowed rendering.
    if (accepted[0] && canRenderWindowed) {
        device.windowCapable = TRUE;
        device.windowed = TRUE;
    }
    if (device.modeCount > 0)
        ++adapter.deviceCount;
}

// Tries the vertex processing kinds from pure hardware down to software and takes the first that
// ValidateDeviceCaps accepts. With hardware transform but no pure device the order is hardware,
// mixed, software; without hardware transform just software is tried. On FALSE, *behavior holds
// the last kind tried and must not be used.
BOOL CShellApp::ChooseBehavior(const D3DCAPS8& caps, D3DFORMAT format, DWORD* behavior)
{
    DWORD tries[4];
    UINT count = 0;
    if (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
        if (caps.DevCaps & D3DDEVCAPS_PUREDEVICE)
            tries[count++] = D3DCREATE_PUREDEVICE | D3DCREATE_HARDWARE_VERTEXPROCESSING;
        tries[count++] = D3DCREATE_HARDWARE_VERTEXPROCESSING;
        tries[count++] = D3DCREATE_MIXED_VERTEXPROCESSING;
    }
    tries[count++] = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    for (UINT t = 0; t < count; ++t) {
        *behavior = tries[t];
        if (SUCCEEDED(ValidateDeviceCaps(&caps, tries[t], format)))
            return TRUE;
    }
    return FALSE;
}

// Takes the first entry that meets both minimums, can be a depth surface on this adapter and
// matches the render target format. With minimums of 16 depth and 8 stencil bits, D16, D15S1 and
// D24X8 are passed over and D24S8 is the first one asked about. On FALSE, *depthFormat is
// untouched; the pointer may be NULL when just the answer matters.
BOOL CShellApp::PickDepthStencilFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, D3DFORMAT* depthFormat)
{
    struct DepthCandidate {
        D3DFORMAT format;
        DWORD maxDepth;    // tried only when the minimum depth is at most this
        DWORD maxStencil;  // and the minimum stencil at most this
    };
    static const DepthCandidate s_candidates[] = {
        {D3DFMT_D16, 16, 0},   {D3DFMT_D15S1, 15, 1},   {D3DFMT_D24X8, 24, 0},
        {D3DFMT_D24S8, 24, 8}, {D3DFMT_D24X4S4, 24, 4}, {D3DFMT_D32, 32, 0},
    };
    for (const DepthCandidate& candidate : s_candidates) {
        if (m_minimumDepthBits > candidate.maxDepth || m_minimumStencilBits > candidate.maxStencil)
            continue;
        if (FAILED(m_direct3D->CheckDeviceFormat(adapter, type, format, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                                 candidate.format)))
            continue;
        if (FAILED(m_direct3D->CheckDepthStencilMatch(adapter, type, format, format, candidate.format)))
            continue;
        if (depthFormat)
            *depthFormat = candidate.format;
        return TRUE;
    }
    return FALSE;
}

// Searches adapter by adapter, so a windowed REF on adapter 0 is taken before a HAL on adapter 1.
// Landing on REF still returns S_OK, with a warning reported.
HRESULT CShellApp::ChooseStartingDevice(const ShellHardwareFindings& findings)
{
    for (UINT a = 0; a < m_adapterCount; ++a) {
        ShellAdapter& adapter = m_adapters[a];
        for (UINT d = 0; d < adapter.deviceCount; ++d) {
            if (!adapter.devices[d].windowed)
                continue;
            adapter.deviceIndex = d;
            m_adapterIndex = a;
            m_windowedMode = TRUE;
            if (adapter.devices[d].type == D3DDEVTYPE_REF) {
                // Stands when none of the tests below applies. They run from the broadest lack to
                // the narrowest: a HAL with usable modes but no windowed rendering gives
                // ShellErrorHardwareNoWindow, although halDesktopOk is FALSE as well.
                HRESULT reason = ShellErrorHardwareDesktopUnfit;
                if (!findings.halSeen)
                    reason = ShellErrorNoHardware;
                else if (!findings.halHasMode)
                    reason = ShellErrorHardwareUnfit;
                else if (!findings.halCanWindow)
                    reason = ShellErrorHardwareNoWindow;
                else if (!findings.halDesktopOk)
                    reason = ShellErrorHardwareNoDesktop;
                ReportError(reason, ReportFallback);
            }
            return S_OK;
        }
    }
    return ShellErrorNoWindowedDevice;
}
