// The device selection dialog run modally from its real template, driven from inside its
// modal loop, over the scripted Direct3D's enumeration tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ShellTestSupport.h"
#include "resource.h"
#include <win32res.h>

namespace {

using testing::_;
using testing::Invoke;

// What the script sees of the open dialog; runs once the modal loop is going.
std::function<void(HWND)> s_script;

// Drives the open dialog. Opening it blocks the test until it closes, so RunDialog and
// RunDeviceDialog store the script and start a timer first; the dialog's modal loop then
// dispatches the timer to this callback. The script thus runs on the test's own thread, inside the
// call that opened the dialog, and can use the test's locals.
void CALLBACK RunScript(HWND, UINT, UINT_PTR id, DWORD)
{
    // A timer repeats until killed. Doing this first keeps a script that pumps messages from being
    // entered again.
    KillTimer(NULL, id);
    HWND dialog = FindWindowA(NULL, "Select Device");
    // ASSERT returns from this callback only; the test itself goes on.
    ASSERT_NE(dialog, nullptr) << "the dialog did not open";
    std::function<void(HWND)> script;
    // Emptying s_script before the call makes each script run once.
    std::swap(script, s_script);
    if (script)
        script(dialog);
    // A script that did not close the dialog leaves it by Cancel, so the test goes on.
    if (IsWindow(dialog))
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
}

std::vector<std::string> ListTexts(HWND dialog, int id)
{
    std::vector<std::string> texts;
    const LRESULT count = SendDlgItemMessageA(dialog, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        char text[128] = {};
        // CB_GETLBTEXT takes no buffer size, so an entry must fit in 127 characters and its
        // terminator.
        SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, (WPARAM)i, (LPARAM)text);
        texts.push_back(text);
    }
    return texts;
}

std::string SelectedText(HWND dialog, int id)
{
    const LRESULT index = SendDlgItemMessageA(dialog, id, CB_GETCURSEL, 0, 0);
    // CB_GETCURSEL gives CB_ERR, which is -1, when nothing is selected; the empty string stands
    // for that.
    if (index < 0)
        return "";
    char text[128] = {};
    SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, (WPARAM)index, (LPARAM)text);
    return text;
}

// As a user's pick in a dropped list: the selection moves, then the list confirms it.
void Choose(HWND dialog, int id, int index)
{
    // CB_SETCURSEL sends the parent no notification, so the dialog learns of the new selection
    // only from the WM_COMMAND sent next.
    SendDlgItemMessageA(dialog, id, CB_SETCURSEL, (WPARAM)index, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), (LPARAM)GetDlgItem(dialog, id));
}

bool Enabled(HWND dialog, int id)
{
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

void Click(HWND dialog, int id)
{
    // BM_CLICK acts as a mouse click: an automatic radio button checks itself and the parent gets
    // BN_CLICKED. It is sent, not posted, so the dialog has handled it by the time this returns.
    SendDlgItemMessageA(dialog, id, BM_CLICK, 0, 0);
}

// Two adapters, each with a HAL and a REF device, feed the shell's tables. A test adjusts the
// scripted adapters, calls Start, adjusts the stored choices through DeviceOf, and then opens the
// dialog with a script.
class DeviceDialogTest : public testing::Test {
protected:
    DeviceDialogTest() : direct3D(&log), shell(&log)
    {
        FakeAdapter first = StandardAdapter();
        first.description = "First Adapter";
        FakeAdapter second = StandardAdapter();
        second.description = "Second Adapter";
        // With a single mode of its own, the second adapter can be told from the first by the mode
        // list alone.
        second.modes = {Mode(1280, 1024, D3DFMT_X8R8G8B8)};
        direct3D.adapters = {first, second};
        // Multisample types each device confirms, by (type, windowed); none is always there.
        ON_CALL(direct3D.mock, CheckDeviceMultiSampleType(_, _, _, _, _))
            .WillByDefault(Invoke([this](UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                         D3DMULTISAMPLE_TYPE samples) {
                // Each question is recorded, the one for no multisampling included, so a test can
                // see which format and window state the dialog asked about.
                sampleChecks.push_back({adapter, type, format, windowed});
                if (samples == D3DMULTISAMPLE_NONE)
                    return S_OK;
                // Adapter and format are not part of the key: {HAL, FALSE, 4} confirms 4 samples
                // in full screen for every format on both adapters.
                return confirmed.count({type, windowed, (int)samples}) ? S_OK : D3DERR_NOTAVAILABLE;
            }));
        ShellClock::Install();
    }

    ~DeviceDialogTest() override
    {
        // A script that never ran may still hold references to locals of the finished test body.
        s_script = nullptr;
        DismantleTestShell(shell);
        ShellClock::Uninstall();
    }

    // Not part of the constructor, because the tables are filled here: changes to the scripted
    // adapters have to come before this call.
    void Start()
    {
        // An ASSERT inside the lambda leaves only the lambda. The counts checked next stop Start
        // when the shell has no usable tables.
        CaptureStandardError([&] { ASSERT_EQ(StartTestShell(shell, direct3D), S_OK); });
        ASSERT_EQ(shell.m_adapterCount, 2u);
        ASSERT_EQ(shell.m_adapters[0].deviceCount, 2u);
        log.clear();
    }

    // Opens dialog 144 over the shell as RunDeviceDialog does and returns how it ended.
    INT_PTR RunDialog(std::function<void(HWND)> script)
    {
        // The timer cannot fire before messages are dispatched, so the script is in place by the
        // time the modal loop starts.
        s_script = std::move(script);
        SetTimer(NULL, 0, 0, RunScript);
        // Returns the dialog procedure's own answer, IDOK or IDCANCEL, which the shell's
        // RunDeviceDialog does not show.
        return DialogBoxParamA(GetModuleHandleA(NULL), MAKEINTRESOURCEA(IDD_SELECTDEVICE), shell.m_mainWindow,
                               DeviceDialogProc, (LPARAM)&shell);
    }

    // Takes the shell's whole path, including what follows a closed dialog, so tests of device
    // re-creation use this one.
    HRESULT RunDeviceDialog(std::function<void(HWND)> script)
    {
        s_script = std::move(script);
        SetTimer(NULL, 0, 0, RunScript);
        return shell.RunDeviceDialog();
    }

    // Returns a reference into the shell's tables, so a test can set the stored choice before
    // opening and read what OK wrote.
    ShellDevice& DeviceOf(UINT adapter, UINT device) { return shell.m_adapters[adapter].devices[device]; }

    // The index also serves as the entry's position in the mode list, which follows the table's
    // order. Callers check for -1 before converting it to UINT.
    int ModeIndex(UINT adapter, UINT device, UINT width, UINT height, D3DFORMAT format)
    {
        const ShellDevice& d = DeviceOf(adapter, device);
        for (UINT i = 0; i < d.modeCount; ++i)
            if (d.modes[i].width == width && d.modes[i].height == height && d.modes[i].format == format)
                return (int)i;
        return -1;
    }

    struct SampleCheck {
        UINT adapter;
        D3DDEVTYPE type;
        D3DFORMAT format;
        BOOL windowed;
    };

    // Declared first because the two members below take its address: it is constructed before them
    // and destroyed after them.
    EventLog log;
    FakeDirect3D direct3D;
    TestShell shell;
    // Left empty, it lets each device confirm no multisampling and nothing else.
    std::set<std::tuple<D3DDEVTYPE, BOOL, int>> confirmed;
    std::vector<SampleCheck> sampleChecks;
};

// Looks at the dialog twice: first as live windows, then as the template stored in the module,
// where positions are exact dialog units that do not depend on the font's pixel size.
TEST_F(DeviceDialogTest, TemplateHasEveryControlWhereItBelongs)
{
    Start();
    // Filled inside the script and compared afterwards, since the windows are gone once RunDialog
    // returns.
    RECT dialogRect{}, okRect{}, adapterRect{};
    std::string caption;
    RunDialog([&](HWND dialog) {
        char text[64] = {};
        GetWindowTextA(dialog, text, sizeof(text));
        caption = text;
        for (int id : {IDC_ADAPTER_COMBO, IDC_DEVICE_COMBO, IDC_FULLSCREENMODES_COMBO, IDC_MULTISAMPLE_COMBO,
                       IDC_WINDOW, IDC_FULLSCREEN, IDOK, IDCANCEL})
            EXPECT_NE(GetDlgItem(dialog, id), nullptr) << id;
        GetDlgItemTextA(dialog, IDC_WINDOW, text, sizeof(text));
        EXPECT_STREQ(text, "Use desktop &window");
        GetDlgItemTextA(dialog, IDC_FULLSCREEN, text, sizeof(text));
        EXPECT_STREQ(text, "&Fullscreen mode:");
        GetClientRect(dialog, &dialogRect);
        // Both control rectangles are in screen coordinates and can be compared with each other;
        // the client rectangle above starts at (0, 0).
        GetWindowRect(GetDlgItem(dialog, IDOK), &okRect);
        GetWindowRect(GetDlgItem(dialog, IDC_ADAPTER_COMBO), &adapterRect);
    });
    EXPECT_EQ(caption, "Select Device");
    // The buttons sit right of the group boxes, the lists left of them.
    EXPECT_GT(okRect.left, adapterRect.right);
    // As the client rectangle starts at 0, this says the dialog is wider than it is high.
    EXPECT_GT(dialogRect.right, dialogRect.bottom);

    const win32res::DialogTemplate* resource = win32res::FindDialog(GetModuleHandleA(NULL),
                                                                    MAKEINTRESOURCEA(IDD_SELECTDEVICE));
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->cx, 267);
    EXPECT_EQ(resource->cy, 138);
    EXPECT_STREQ(resource->fontName, "MS Shell Dlg");
    EXPECT_EQ(resource->pointSize, 8);
    EXPECT_EQ(resource->style, (DWORD)(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT));
    struct Expected {
        int id;
        const char* className;
        const char* text;
        short x, y, cx, cy;
    };
    // The order counts: it is the tab order, and a label's mnemonic moves the focus to the next
    // control that can take it, so "&Adapter:" has to stand just before the adapter list. Labels
    // and group boxes have the id -1.
    const Expected items[] = {
        {-1, "BUTTON", "Rendering device", 5, 5, 200, 45},
        {-1, "STATIC", "&Adapter:", 22, 17, 65, 10},
        {IDC_ADAPTER_COMBO, "COMBOBOX", "", 90, 15, 105, 100},
        {-1, "STATIC", "&Device:", 22, 32, 65, 10},
        {IDC_DEVICE_COMBO, "COMBOBOX", "", 90, 30, 105, 100},
        {-1, "BUTTON", "Rendering mode", 5, 52, 200, 45},
        {IDC_WINDOW, "BUTTON", "Use desktop &window", 10, 62, 85, 15},
        {IDC_FULLSCREEN, "BUTTON", "&Fullscreen mode:", 10, 77, 75, 15},
        {IDC_FULLSCREENMODES_COMBO, "COMBOBOX", "", 90, 77, 105, 204},
        {-1, "BUTTON", "Multisample", 5, 101, 200, 28},
        {-1, "STATIC", "&Multisample Type:", 22, 113, 62, 10},
        {IDC_MULTISAMPLE_COMBO, "COMBOBOX", "", 90, 111, 105, 100},
        {IDOK, "BUTTON", "OK", 210, 10, 50, 14},
        {IDCANCEL, "BUTTON", "Cancel", 210, 30, 50, 14},
    };
    // Must stop the test on a mismatch, because the loop below indexes the table once for every
    // item in the template.
    ASSERT_EQ(resource->items.size(), sizeof(items) / sizeof(items[0]));
    size_t i = 0;
    for (const win32res::DialogItem& item : resource->items) {
        const Expected& e = items[i++];
        EXPECT_EQ(item.id, e.id) << e.text;
        EXPECT_STREQ(item.className, e.className) << e.text;
        EXPECT_STREQ(item.text, e.text);
        EXPECT_EQ(item.x, e.x) << e.text;
        EXPECT_EQ(item.y, e.y) << e.text;
        EXPECT_EQ(item.cx, e.cx) << e.text;
        EXPECT_EQ(item.cy, e.cy) << e.text;
    }
    const win32res::DialogItem* all = resource->items.begin();
    // The indices are positions in the table above: 2 is the adapter list, 6 the window radio
    // button, 8 the mode list and 12 the OK button. The low two bits of a combo box style hold its
    // kind.
    EXPECT_EQ(all[2].style & 0x3, (DWORD)CBS_DROPDOWNLIST);
    EXPECT_TRUE(all[2].style & WS_VSCROLL);
    // A sorted list would no longer keep its entries in the order in which they were added.
    EXPECT_FALSE(all[2].style & CBS_SORT);
    EXPECT_EQ(all[6].style & 0xF, (DWORD)BS_AUTORADIOBUTTON);
    // WS_GROUP on items 6 and 8 encloses the two radio buttons in one group, so checking one
    // clears the other.
    EXPECT_TRUE(all[6].style & WS_GROUP);
    EXPECT_TRUE(all[8].style & WS_GROUP);
    EXPECT_EQ(all[12].style & 0xF, (DWORD)BS_DEFPUSHBUTTON);
}

TEST_F(DeviceDialogTest, OpensOnTheCurrentSelectionAndOkAtOnceCancels)
{
    Start();
    const size_t creations = direct3D.creations.size();
    // A copy, since DeviceOf returns the live entry that the dialog could change.
    ShellDevice before = DeviceOf(0, 0);
    HRESULT hr = RunDeviceDialog([&](HWND dialog) {
        EXPECT_EQ(ListTexts(dialog, IDC_ADAPTER_COMBO), std::vector<std::string>({"First Adapter", "Second Adapter"}));
        EXPECT_EQ(SelectedText(dialog, IDC_ADAPTER_COMBO), "First Adapter");
        EXPECT_EQ(ListTexts(dialog, IDC_DEVICE_COMBO), std::vector<std::string>({"HAL", "REF"}));
        EXPECT_EQ(SelectedText(dialog, IDC_DEVICE_COMBO), "HAL");
        EXPECT_TRUE(Checked(dialog, IDC_WINDOW));
        EXPECT_FALSE(Checked(dialog, IDC_FULLSCREEN));
        EXPECT_FALSE(Enabled(dialog, IDC_FULLSCREENMODES_COMBO));
        EXPECT_TRUE(Enabled(dialog, IDC_WINDOW));
        // Nothing was chosen before OK, so the pending choice still equals the stored one.
        Click(dialog, IDOK);
    });
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(direct3D.creations.size(), creations) << "an unchanged choice re-created the device";
    EXPECT_EQ(shell.m_adapterIndex, 0u);
    EXPECT_EQ(DeviceOf(0, 0).modeIndex, before.modeIndex);
    EXPECT_EQ(DeviceOf(0, 0).windowed, before.windowed);

    // The procedure's own answer is IDCANCEL.
    EXPECT_EQ(RunDialog([](HWND dialog) { Click(dialog, IDOK); }), IDCANCEL);
}

TEST_F(DeviceDialogTest, ChoosingRefAndOkRecreatesOnRefWithItsStoredModeAndFlag)
{
    Start();
    // The REF device is given a stored state unlike the one the dialog opens with, so the values
    // seen after the pick must come from REF's own entry.
    const int mode = ModeIndex(0, 1, 800, 600, D3DFMT_R5G6B5);
    ASSERT_GE(mode, 0);
    DeviceOf(0, 1).modeIndex = (UINT)mode;
    DeviceOf(0, 1).windowed = FALSE;

    HRESULT hr = RunDeviceDialog([&](HWND dialog) {
        Choose(dialog, IDC_DEVICE_COMBO, 1);
        EXPECT_EQ(SelectedText(dialog, IDC_DEVICE_COMBO), "REF");
        EXPECT_FALSE(Checked(dialog, IDC_WINDOW));
        EXPECT_TRUE(Checked(dialog, IDC_FULLSCREEN));
        EXPECT_TRUE(Enabled(dialog, IDC_FULLSCREENMODES_COMBO));
        // R5G6B5 takes 16 bits per pixel, which gives the last number.
        EXPECT_EQ(SelectedText(dialog, IDC_FULLSCREENMODES_COMBO), "800 x 600 x 16");
        Click(dialog, IDOK);
    });
    EXPECT_EQ(hr, S_OK);
    ASSERT_FALSE(direct3D.creations.empty());
    // The last creation is the one OK caused; the first came from Start.
    const FakeDirect3D::Creation& created = direct3D.creations.back();
    EXPECT_EQ(created.type, D3DDEVTYPE_REF);
    EXPECT_EQ(created.adapter, 0u);
    EXPECT_FALSE(created.presentation.Windowed);
    EXPECT_EQ(created.presentation.BackBufferWidth, 800u);
    EXPECT_EQ(created.presentation.BackBufferHeight, 600u);
    EXPECT_EQ(created.presentation.BackBufferFormat, D3DFMT_R5G6B5);
    EXPECT_EQ(shell.m_adapters[0].deviceIndex, 1u);
    EXPECT_FALSE(shell.m_windowedMode);
}

TEST_F(DeviceDialogTest, ModesAreListedWithTheirBitDepth)
{
    Start();
    std::vector<std::string> modes;
    RunDialog([&](HWND dialog) {
        Click(dialog, IDC_FULLSCREEN);
        modes = ListTexts(dialog, IDC_FULLSCREENMODES_COMBO);
    });
    const ShellDevice& hal = DeviceOf(0, 0);
    ASSERT_EQ(modes.size(), hal.modeCount);
    // Entry i is compared with mode i, which also proves the order that ModeIndex and Choose
    // depend on.
    for (UINT i = 0; i < hal.modeCount; ++i) {
        const ShellMode& m = hal.modes[i];
        EXPECT_EQ(modes[i], std::to_string(m.width) + " x " + std::to_string(m.height) + " x " +
                                (m.format == D3DFMT_X8R8G8B8 ? "32" : "16"));
    }
    // One mode of each bit depth by its literal text, so the check does not rest only on strings
    // built from the same table.
    EXPECT_NE(std::find(modes.begin(), modes.end(), "800 x 600 x 16"), modes.end());
    EXPECT_NE(std::find(modes.begin(), modes.end(), "1024 x 768 x 32"), modes.end());
}

TEST_F(DeviceDialogTest, DeviceThatCannotWindowForcesFullScreen)
{
    // Has to come before Start, which derives windowCapable from the capabilities.
    direct3D.adapters[0].ref.caps2 = 0;
    Start();
    ASSERT_FALSE(DeviceOf(0, 1).windowCapable);
    RunDialog([&](HWND dialog) {
        EXPECT_TRUE(Enabled(dialog, IDC_WINDOW));
        // Only REF lost the capability. The choice alone must disable the window button and switch
        // to full screen, without a click on either radio button.
        Choose(dialog, IDC_DEVICE_COMBO, 1);
        EXPECT_FALSE(Enabled(dialog, IDC_WINDOW));
        EXPECT_FALSE(Checked(dialog, IDC_WINDOW));
        EXPECT_TRUE(Checked(dialog, IDC_FULLSCREEN));
        EXPECT_TRUE(Enabled(dialog, IDC_FULLSCREENMODES_COMBO));
        // Back on HAL the radio is offered again, with HAL's own windowed flag.
        Choose(dialog, IDC_DEVICE_COMBO, 0);
        EXPECT_TRUE(Enabled(dialog, IDC_WINDOW));
        EXPECT_TRUE(Checked(dialog, IDC_WINDOW));
    });
}

TEST_F(DeviceDialogTest, OnlyNoneConfirmedGivesADisabledListOfNone)
{
    Start();
    std::vector<std::string> samples;
    // Starts as true so that the final check fails if the script never ran.
    bool enabled = true;
    RunDialog([&](HWND dialog) {
        samples = ListTexts(dialog, IDC_MULTISAMPLE_COMBO);
        enabled = Enabled(dialog, IDC_MULTISAMPLE_COMBO);
        EXPECT_EQ(SelectedText(dialog, IDC_MULTISAMPLE_COMBO), "none");
    });
    EXPECT_EQ(samples, std::vector<std::string>({"none"}));
    EXPECT_FALSE(enabled);
}

TEST_F(DeviceDialogTest, WindowedRadioRelistsSamplesForTheDesktopFormat)
{
    // Full screen and windowed confirm different types, so the contents of the list show which
    // state was asked about.
    confirmed = {{D3DDEVTYPE_HAL, FALSE, 2}, {D3DDEVTYPE_HAL, FALSE, 4}, {D3DDEVTYPE_HAL, TRUE, 8}};
    Start();
    const int mode = ModeIndex(0, 0, 800, 600, D3DFMT_R5G6B5);
    ASSERT_GE(mode, 0);
    DeviceOf(0, 0).modeIndex = (UINT)mode;
    DeviceOf(0, 0).windowed = FALSE;
    // Each state has its own stored type. Full screen begins at 4 samples and windowed at none, so
    // a mix-up of the two would show.
    DeviceOf(0, 0).fullscreenSamples = D3DMULTISAMPLE_4_SAMPLES;
    DeviceOf(0, 0).windowedSamples = D3DMULTISAMPLE_NONE;

    INT_PTR result = RunDialog([&](HWND dialog) {
        EXPECT_EQ(ListTexts(dialog, IDC_MULTISAMPLE_COMBO),
                  std::vector<std::string>({"none", "2 samples", "4 samples"}));
        EXPECT_EQ(SelectedText(dialog, IDC_MULTISAMPLE_COMBO), "4 samples");
        EXPECT_TRUE(Enabled(dialog, IDC_MULTISAMPLE_COMBO));
        ASSERT_FALSE(sampleChecks.empty());
        // In full screen the format comes from the selected mode, here the 16-bit one stored
        // above.
        EXPECT_EQ(sampleChecks.back().format, D3DFMT_R5G6B5);
        EXPECT_FALSE(sampleChecks.back().windowed);

        // Drops the questions asked while opening, so the loop below sees only those the click
        // causes.
        sampleChecks.clear();
        Click(dialog, IDC_WINDOW);
        EXPECT_FALSE(Enabled(dialog, IDC_FULLSCREENMODES_COMBO));
        EXPECT_TRUE(Checked(dialog, IDC_WINDOW));
        EXPECT_FALSE(Checked(dialog, IDC_FULLSCREEN));
        ASSERT_FALSE(sampleChecks.empty());
        for (const SampleCheck& check : sampleChecks) {
            // The selected mode is still R5G6B5, but a window shares the desktop's format, so that
            // is the one to ask about.
            EXPECT_EQ(check.format, D3DFMT_X8R8G8B8) << "the desktop format";
            EXPECT_TRUE(check.windowed);
        }
        EXPECT_EQ(ListTexts(dialog, IDC_MULTISAMPLE_COMBO), std::vector<std::string>({"none", "8 samples"}));
        // Index 1 is "8 samples", as the list now holds just "none" and that entry.
        Choose(dialog, IDC_MULTISAMPLE_COMBO, 1);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(DeviceOf(0, 0).windowed);
    EXPECT_EQ(DeviceOf(0, 0).windowedSamples, D3DMULTISAMPLE_8_SAMPLES);
    // The windowed choice must leave the full-screen type as it was stored.
    EXPECT_EQ(DeviceOf(0, 0).fullscreenSamples, D3DMULTISAMPLE_4_SAMPLES);
}

TEST_F(DeviceDialogTest, PendingTypeNoLongerConfirmedFallsBackToNone)
{
    confirmed = {{D3DDEVTYPE_HAL, TRUE, 2}};
    Start();
    // Six samples are stored but only two are confirmed, so the list has no entry for the stored
    // type and the selection falls to "none".
    DeviceOf(0, 0).windowedSamples = D3DMULTISAMPLE_6_SAMPLES;
    INT_PTR result = RunDialog([&](HWND dialog) {
        EXPECT_EQ(ListTexts(dialog, IDC_MULTISAMPLE_COMBO), std::vector<std::string>({"none", "2 samples"}));
        EXPECT_EQ(SelectedText(dialog, IDC_MULTISAMPLE_COMBO), "none");
        Click(dialog, IDOK);
    });
    // The read-back changed the pending type, so OK writes the choice.
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(DeviceOf(0, 0).windowedSamples, D3DMULTISAMPLE_NONE);
}

TEST_F(DeviceDialogTest, AdapterChoiceTakesThatAdaptersStoredDeviceAndCancelKeepsTheTables)
{
    Start();
    // Device 1 is REF, so the device list must show REF once the adapter is picked, with no pick
    // in the device list itself.
    shell.m_adapters[1].deviceIndex = 1;
    const int mode = ModeIndex(0, 0, 800, 600, D3DFMT_R5G6B5);
    ASSERT_GE(mode, 0);
    // Were this mode stored already, the check after Cancel could not tell a kept table from a
    // changed one.
    ASSERT_NE(DeviceOf(0, 0).modeIndex, (UINT)mode);
    INT_PTR result = RunDialog([&](HWND dialog) {
        Choose(dialog, IDC_ADAPTER_COMBO, 1);
        EXPECT_EQ(SelectedText(dialog, IDC_ADAPTER_COMBO), "Second Adapter");
        EXPECT_EQ(SelectedText(dialog, IDC_DEVICE_COMBO), "REF");
        EXPECT_EQ(ListTexts(dialog, IDC_FULLSCREENMODES_COMBO), std::vector<std::string>({"1280 x 1024 x 32"}));
        // Going back to the first adapter and choosing full screen and another mode changes only
        // the dialog's pending state; Cancel then has something to discard.
        Choose(dialog, IDC_ADAPTER_COMBO, 0);
        Click(dialog, IDC_FULLSCREEN);
        Choose(dialog, IDC_FULLSCREENMODES_COMBO, mode);
        EXPECT_EQ(SelectedText(dialog, IDC_FULLSCREENMODES_COMBO), "800 x 600 x 16");
        Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(shell.m_adapterIndex, 0u);
    EXPECT_NE(DeviceOf(0, 0).modeIndex, (UINT)mode);
    EXPECT_TRUE(DeviceOf(0, 0).windowed);

    // The same choices and OK write them.
    result = RunDialog([&](HWND dialog) {
        // Each run starts from the stored tables, so the cancelled choices have to be made again.
        Click(dialog, IDC_FULLSCREEN);
        Choose(dialog, IDC_FULLSCREENMODES_COMBO, mode);
        Click(dialog, IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(DeviceOf(0, 0).modeIndex, (UINT)mode);
    EXPECT_FALSE(DeviceOf(0, 0).windowed);
}

TEST_F(DeviceDialogTest, NotificationsWithoutASelectionChangeNothing)
{
    Start();
    INT_PTR result = RunDialog([&](HWND dialog) {
        // An index of -1 clears the selection, so the notification sent next arrives while the
        // list has none.
        SendDlgItemMessageA(dialog, IDC_DEVICE_COMBO, CB_SETCURSEL, (WPARAM)-1, 0);
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_DEVICE_COMBO, CBN_SELENDOK),
                     (LPARAM)GetDlgItem(dialog, IDC_DEVICE_COMBO));
        // The multisample list reports a choice too, though the script picked nothing in it.
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDC_MULTISAMPLE_COMBO, CBN_SELENDOK),
                     (LPARAM)GetDlgItem(dialog, IDC_MULTISAMPLE_COMBO));
        // The list shows HAL again: the notification without a selection left the pending device
        // in place, and the display went back to it.
        EXPECT_EQ(SelectedText(dialog, IDC_DEVICE_COMBO), "HAL");
        Click(dialog, IDOK);
    });
    // OK found the pending choice equal to the stored one, so neither notification altered it.
    EXPECT_EQ(result, IDCANCEL);
}

}  // namespace
