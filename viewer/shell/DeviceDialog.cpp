// DeviceDialogProc: the device selection dialog (resource 144). It offers only what the
// enumeration found and Direct3D confirms, and writes the choice back on OK.
#include <cstdio>
#include <cstring>

#include "ShellApp.h"
#include "resource.h"

namespace {

// One complete selection. Windowed and full-screen sample types are kept apart, so switching
// between the two does not lose either setting.
struct DeviceChoice {
    UINT adapter;
    UINT device;
    UINT mode;
    BOOL windowed;
    D3DMULTISAMPLE_TYPE windowedSamples;
    D3DMULTISAMPLE_TYPE fullscreenSamples;
};

}  // namespace

// Valid only while one dialog is open.
static CShellApp* s_dialogApp = NULL;
// Snapshot taken when the dialog opens; OK compares against it to detect a change.
static DeviceChoice s_openingChoice;
// The working copy that every control edits. It is static because the filler is rebuilt for each
// message; the shell's tables stay untouched until OK.
static DeviceChoice s_editedChoice;

namespace {

BOOL SameChoice(const DeviceChoice& a, const DeviceChoice& b)
{
    return a.adapter == b.adapter && a.device == b.device && a.mode == b.mode && a.windowed == b.windowed &&
           a.windowedSamples == b.windowedSamples && a.fullscreenSamples == b.fullscreenSamples;
}

// Returns the position the combo box gave the item, or a negative error code, in which case no
// data is attached. TakeSelection uses positions as table indexes for adapters, devices and modes,
// so those boxes must keep insertion order.
int AddListItem(HWND list, const char* text, LPARAM data)
{
    LRESULT index = SendMessageA(list, CB_ADDSTRING, 0, (LPARAM)text);
    if (index >= 0)
        SendMessageA(list, CB_SETITEMDATA, (WPARAM)index, data);
    return (int)index;
}

// Used only for the mode's label; it does not affect which format is chosen.
DWORD BitDepthOf(D3DFORMAT format)
{
    return format == D3DFMT_R8G8B8 || format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 ? 32 : 16;
}

// Selected item's index, or -1 when the list has no selection.
int SelectedIndex(HWND dialog, int id)
{
    LRESULT index = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
    return index < 0 ? -1 : (int)index;
}

}  // namespace

// What the dialog reaches of the shell: its tables, selection and Direct3D object.
struct DeviceTables {
    ShellAdapter* m_adapters;
    UINT m_adapterCount;
    // A reference, so WriteBack changes the shell's own index through this temporary struct.
    UINT& m_adapterIndex;
    IDirect3D8* m_direct3D;
};

// Fills the controls from s_editedChoice and takes user selections back into it. It keeps a
// pointer to the tables, so they must outlive it.
class CDeviceDialogFiller {
public:
    CDeviceDialogFiller(HWND dialog, DeviceTables& tables) : m_dialog(dialog), m_app(&tables) {}

    void Fill();
    void TakeSelection(int id);
    void WriteBack();
    DeviceChoice CurrentSelection();

private:
    void FillAdapters();
    void FillDevices();
    void FillModes();
    void FillMultisamples();
    void ShowRenderingMode();

    HWND List(int id) { return GetDlgItem(m_dialog, id); }
    // Both accessors look up s_editedChoice afresh on each call, so they follow an edit at once;
    // neither checks the index.
    ShellAdapter& Adapter() { return m_app->m_adapters[s_editedChoice.adapter]; }
    ShellDevice& Device() { return Adapter().devices[s_editedChoice.device]; }

    HWND m_dialog;
    DeviceTables* m_app;
};

// Reads the selection stored in the shell's tables rather than s_editedChoice, so it can supply
// the initial value for the latter.
DeviceChoice CDeviceDialogFiller::CurrentSelection()
{
    DeviceChoice choice;
    ShellAdapter& adapter = m_app->m_adapters[m_app->m_adapterIndex];
    ShellDevice& device = adapter.devices[adapter.deviceIndex];
    choice.adapter = m_app->m_adapterIndex;
    choice.device = adapter.deviceIndex;
    choice.mode = device.modeIndex;
    choice.windowed = device.windowed;
    choice.windowedSamples = device.windowedSamples;
    choice.fullscreenSamples = device.fullscreenSamples;
    return choice;
}

// Rebuilds every control from s_editedChoice. The lists are emptied first because the fill methods
// only append.
void CDeviceDialogFiller::Fill()
{
    static const int s_lists[] = {IDC_ADAPTER_COMBO, IDC_DEVICE_COMBO, IDC_FULLSCREENMODES_COMBO,
                                  IDC_MULTISAMPLE_COMBO};
    for (int id : s_lists)
        SendDlgItemMessageA(m_dialog, id, CB_RESETCONTENT, 0, 0);
    FillAdapters();
    FillDevices();
    FillModes();
    FillMultisamples();
    // A device that cannot render in a window leaves the windowed button disabled.
    EnableWindow(GetDlgItem(m_dialog, IDC_WINDOW), Device().windowCapable);
    ShowRenderingMode();
}

void CDeviceDialogFiller::FillAdapters()
{
    HWND list = List(IDC_ADAPTER_COMBO);
    for (UINT i = 0; i < m_app->m_adapterCount; ++i) {
        int item = AddListItem(list, m_app->m_adapters[i].identifier.Description, (LPARAM)i);
        if (i == s_editedChoice.adapter)
            SendMessageA(list, CB_SETCURSEL, (WPARAM)item, 0);
    }
}

void CDeviceDialogFiller::FillDevices()
{
    HWND list = List(IDC_DEVICE_COMBO);
    ShellAdapter& adapter = Adapter();
    for (UINT i = 0; i < adapter.deviceCount; ++i) {
        // A missing label still gets a row, so later rows keep matching their device index.
        int item = AddListItem(list, adapter.devices[i].label ? adapter.devices[i].label : "", (LPARAM)i);
        if (i == s_editedChoice.device)
            SendMessageA(list, CB_SETCURSEL, (WPARAM)item, 0);
    }
}

void CDeviceDialogFiller::FillModes()
{
    HWND list = List(IDC_FULLSCREENMODES_COMBO);
    ShellDevice& device = Device();
    for (UINT i = 0; i < device.modeCount; ++i) {
        const ShellMode& mode = device.modes[i];
        char text[64];
        // A 640 by 480 mode in a 16-bit format reads "640 x 480 x 16".
        std::snprintf(text, sizeof(text), "%ld x %ld x %ld", (long)mode.width, (long)mode.height,
                      (long)BitDepthOf(mode.format));
        int item = AddListItem(list, text, (LPARAM)i);
        if (i == s_editedChoice.mode)
            SendMessageA(list, CB_SETCURSEL, (WPARAM)item, 0);
    }
}

// Lists the sample types Direct3D accepts for the edited device and keeps the pending one if it is
// among them. It may therefore change s_editedChoice as well as the list.
void CDeviceDialogFiller::FillMultisamples()
{
    HWND list = List(IDC_MULTISAMPLE_COMBO);
    ShellAdapter& adapter = Adapter();
    ShellDevice& device = Device();
    const BOOL windowed = s_editedChoice.windowed;
    // A window shares the desktop's format, while full screen uses the format of the chosen mode;
    // a mode index out of range leaves the desktop format.
    D3DFORMAT format = adapter.desktopMode.Format;
    if (!windowed && s_editedChoice.mode < device.modeCount)
        format = device.modes[s_editedChoice.mode].format;
    // A reference into s_editedChoice, so the assignment after the loop updates the edited
    // selection itself.
    D3DMULTISAMPLE_TYPE& pending = windowed ? s_editedChoice.windowedSamples : s_editedChoice.fullscreenSamples;

    for (int t = 0; t <= 16; ++t) {
        // Direct3D 8 defines no one-sample type: 0 means none and real counts start at 2.
        if (t == 1)
            continue;
        const D3DMULTISAMPLE_TYPE type = (D3DMULTISAMPLE_TYPE)t;
        if (!m_app->m_direct3D ||
            FAILED(m_app->m_direct3D->CheckDeviceMultiSampleType(adapter.ordinal, device.type, format, windowed,
                                                                 type)))
            continue;
        char text[32];
        if (t == 0)
            std::snprintf(text, sizeof(text), "none");
        else
            std::snprintf(text, sizeof(text), "%d samples", t);
        int item = AddListItem(list, text, (LPARAM)t);
        // None is selected first and a confirmed pending type then replaces it. With 4 pending and
        // only 2 confirmed, none stays selected.
        if (t == 0 || type == pending)
            SendMessageA(list, CB_SETCURSEL, (WPARAM)item, 0);
    }

    // A pending type the device no longer confirms falls back to none.
    LRESULT selected = SendMessageA(list, CB_GETCURSEL, 0, 0);
    // The type comes from the item data, because unconfirmed types leave gaps: in a list of none,
    // 2 and 4, position 2 means 4 samples. An empty list gives none.
    pending = selected >= 0 ? (D3DMULTISAMPLE_TYPE)SendMessageA(list, CB_GETITEMDATA, (WPARAM)selected, 0)
                            : D3DMULTISAMPLE_NONE;
    // With a single entry there is nothing to choose, so the list is disabled.
    EnableWindow(list, SendMessageA(list, CB_GETCOUNT, 0, 0) > 1);
}

void CDeviceDialogFiller::ShowRenderingMode()
{
    const BOOL windowed = s_editedChoice.windowed;
    CheckDlgButton(m_dialog, IDC_WINDOW, windowed ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(m_dialog, IDC_FULLSCREEN, windowed ? BST_UNCHECKED : BST_CHECKED);
    // The mode list has no effect in a window, so it is enabled only for full screen.
    EnableWindow(GetDlgItem(m_dialog, IDC_FULLSCREENMODES_COMBO), !windowed);
}

// Moves one combo box selection into s_editedChoice. An index outside the current table is
// ignored, and Fill must follow so the dependent lists catch up.
void CDeviceDialogFiller::TakeSelection(int id)
{
    const int index = SelectedIndex(m_dialog, id);
    if (index < 0)
        return;
    switch (id) {
    case IDC_ADAPTER_COMBO:
        if ((UINT)index >= m_app->m_adapterCount)
            return;
        s_editedChoice.adapter = (UINT)index;
        // A new adapter brings its own remembered device, mode and windowed state. The order
        // matters: Device() below already uses the device set here.
        s_editedChoice.device = Adapter().deviceIndex;
        s_editedChoice.mode = Device().modeIndex;
        s_editedChoice.windowed = Device().windowed;
        break;
    case IDC_DEVICE_COMBO:
        if ((UINT)index >= Adapter().deviceCount)
            return;
        // Set before the mode and windowed state, which are read from the newly chosen device.
        s_editedChoice.device = (UINT)index;
        s_editedChoice.mode = Device().modeIndex;
        s_editedChoice.windowed = Device().windowed;
        break;
    case IDC_FULLSCREENMODES_COMBO:
        if ((UINT)index < Device().modeCount)
            s_editedChoice.mode = (UINT)index;
        break;
    case IDC_MULTISAMPLE_COMBO: {
        D3DMULTISAMPLE_TYPE type =
            (D3DMULTISAMPLE_TYPE)SendDlgItemMessageA(m_dialog, id, CB_GETITEMDATA, (WPARAM)index, 0);
        if (s_editedChoice.windowed)
            s_editedChoice.windowedSamples = type;
        else
            s_editedChoice.fullscreenSamples = type;
        break;
    }
    default:
        break;
    }
}

// Stores the edited selection in the shell's tables. Only the chosen adapter's and device's
// entries change, so the others keep their remembered settings.
void CDeviceDialogFiller::WriteBack()
{
    m_app->m_adapterIndex = s_editedChoice.adapter;
    ShellAdapter& adapter = Adapter();
    adapter.deviceIndex = s_editedChoice.device;
    ShellDevice& device = Device();
    device.modeIndex = s_editedChoice.mode;
    device.windowed = s_editedChoice.windowed;
    device.windowedSamples = s_editedChoice.windowedSamples;
    device.fullscreenSamples = s_editedChoice.fullscreenSamples;
}

// Opening copies the shell's selection into both static choices and fills the controls. Each later
// command reads the windowed button, then finishes the dialog or takes a combo selection and
// refills everything.
INT_PTR CALLBACK DeviceDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        s_dialogApp = (CShellApp*)lParam;
        // Nothing to choose from: the dialog cannot offer anything.
        if (!s_dialogApp || s_dialogApp->m_adapterCount == 0) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        DeviceTables tables = {s_dialogApp->m_adapters, s_dialogApp->m_adapterCount, s_dialogApp->m_adapterIndex,
                               s_dialogApp->m_direct3D};
        CDeviceDialogFiller filler(dialog, tables);
        s_openingChoice = filler.CurrentSelection();
        s_editedChoice = s_openingChoice;
        filler.Fill();
        return TRUE;
    }
    // FALSE leaves the message to the dialog manager. The pointer test covers commands that arrive
    // before WM_INITDIALOG has set it.
    if (message != WM_COMMAND || !s_dialogApp)
        return FALSE;

    DeviceTables tables = {s_dialogApp->m_adapters, s_dialogApp->m_adapterCount, s_dialogApp->m_adapterIndex,
                           s_dialogApp->m_direct3D};
    CDeviceDialogFiller filler(dialog, tables);
    // Read before anything else, so OK sees the latest button state. A new adapter or device taken
    // below replaces it with its own stored state.
    s_editedChoice.windowed = IsDlgButtonChecked(dialog, IDC_WINDOW) == BST_CHECKED;
    const int id = LOWORD(wParam);
    if (id == IDOK) {
        // An unchanged selection ends as a cancel, so the caller sees IDOK only when something
        // differs. The combo boxes are not read here; their selections were taken as they were
        // made.
        if (SameChoice(s_editedChoice, s_openingChoice)) {
            EndDialog(dialog, IDCANCEL);
        } else {
            filler.WriteBack();
            EndDialog(dialog, IDOK);
        }
        return TRUE;
    }
    if (id == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    }
    if (HIWORD(wParam) == CBN_SELENDOK)
        filler.TakeSelection(id);
    // Runs for button clicks too, so the sample list follows a switch between windowed and full
    // screen.
    filler.Fill();
    return TRUE;
}
