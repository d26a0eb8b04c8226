// Module states: a framework library has its own state (resources, application object,
// window maps); its exported functions switch to it; loading and unloading it run its
// InitInstance and ExitInstance once each.
#include <gtest/gtest.h>

#include <afxwin.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ExchangeDialog.h"
#include "TestResources.h"

namespace {
// Filled through MfcFixtureRecord and compared as a whole, so a missing, repeated or misplaced
// event fails the test.
std::vector<std::string> g_events;
}

// Exported with C linkage and default visibility so that the fixture library can find it by its
// plain name and report its events to the program. The text is copied into a string, so it need
// not outlive the call, which matters once the library is unloaded.
extern "C" __attribute__((visibility("default"))) void MfcFixtureRecord(const char* event)
{
    g_events.push_back(event);
}

namespace mfc_test {
namespace {

// Holds the library and its exports as function pointers. They may be called only between Load and
// Unload; Unload resets the module handle but not the pointers, and a test has to call it itself.
struct Fixture {
    HMODULE module = nullptr;
    void* (*showDialog)(HWND) = nullptr;
    float (*dialogValue)(void*) = nullptr;
    HINSTANCE (*resourceHandle)() = nullptr;
    AFX_MODULE_STATE* (*moduleState)() = nullptr;
    CWnd* (*permanentObject)(HWND) = nullptr;
    CWinApp* (*app)() = nullptr;

    // T must match the exported function's real signature, since nothing checks the cast. A name
    // that is not exported gives null, which Load tests for.
    template <class T>
    T Proc(const char* name) const
    {
        return reinterpret_cast<T>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
    }
    bool Load()
    {
        module = ::LoadLibraryA(MFC_FIXTURE_PATH);
        if (!module)
            return false;
        showDialog = Proc<void* (*)(HWND)>("FixtureShowDialog");
        dialogValue = Proc<float (*)(void*)>("FixtureDialogValue");
        resourceHandle = Proc<HINSTANCE (*)()>("FixtureResourceHandle");
        moduleState = Proc<AFX_MODULE_STATE* (*)()>("FixtureModuleState");
        permanentObject = Proc<CWnd* (*)(HWND)>("FixturePermanentObject");
        app = Proc<CWinApp* (*)()>("FixtureApp");
        // One missing export fails the whole load. The module handle stays set in that case, so
        // Unload can still free the library.
        return showDialog && dialogValue && resourceHandle && moduleState && permanentObject && app;
    }
    void Unload()
    {
        if (module)
            ::FreeLibrary(module);
        module = nullptr;
    }
};

TEST(ModuleState, LoadingAndUnloadingALibraryRunInitInstanceAndExitInstanceOnceEach)
{
    // The second round shows that the first one really removed the library: had it stayed loaded,
    // InitInstance would not run again and "init" would be missing.
    for (int round = 0; round < 2; ++round) {
        g_events.clear();
        Fixture fixture;
        ASSERT_TRUE(fixture.Load()) << round;
        EXPECT_EQ(g_events, std::vector<std::string>{"init"}) << round;
        // Only the handle is kept, because the dialog object is gone after Unload and could not be
        // asked for it.
        HWND dialog = static_cast<CWnd*>(fixture.showDialog(NULL))->m_hWnd;
        ASSERT_TRUE(::IsWindow(dialog));
        fixture.Unload();
        const std::vector<std::string> expected = {"init", "exit", "dialog window alive at exit",
                                                   "later static destroyed"};
        EXPECT_EQ(g_events, expected) << round;
        EXPECT_FALSE(::IsWindow(dialog)) << "ExitInstance deleted the dialog and its window";
    }
}

TEST(ModuleState, EachModuleHasItsOwnStateAndTheSwitchLastsForAScope)
{
    Fixture fixture;
    ASSERT_TRUE(fixture.Load());
    // Gives the state of the module that contains the calling code, here the test program.
    AFX_MODULE_STATE* program = AfxGetStaticModuleState();
    AFX_MODULE_STATE* library = fixture.moduleState();
    EXPECT_EQ(program, AfxGetAppModuleState());
    EXPECT_NE(library, program);
    EXPECT_EQ(library->m_hCurrentResourceHandle, fixture.module);
    EXPECT_EQ(fixture.resourceHandle(), fixture.module);
    EXPECT_EQ(AfxGetResourceHandle(), ::GetModuleHandleA(NULL)) << "back in the program's state after the call";
    EXPECT_EQ(AfxGetApp(), nullptr) << "the program has no application object";
    EXPECT_NE(fixture.app(), nullptr);
    {
        // The macro declares a local object that switches the state and restores the previous one
        // in its destructor, so the switch ends at the closing brace. The nested switch to the
        // program therefore returns to the library's state, not to the one in force at the start.
        AFX_MANAGE_STATE(library);
        EXPECT_EQ(AfxGetApp(), fixture.app());
        EXPECT_STREQ(AfxGetAppName(), "mfc_fixture");
        {
            AFX_MANAGE_STATE(program);
            EXPECT_EQ(AfxGetModuleState(), program);
        }
        EXPECT_EQ(AfxGetModuleState(), library);
    }
    EXPECT_EQ(AfxGetModuleState(), program);
    fixture.Unload();
}

TEST(ModuleState, AModelessDialogMadeInTheLibrarysStateUsesItsTemplateAndMaps)
{
    Fixture fixture;
    ASSERT_TRUE(fixture.Load());
    auto* libraryDialog = static_cast<CWnd*>(fixture.showDialog(NULL));
    ASSERT_NE(libraryDialog->m_hWnd, nullptr);
    char caption[64] = {};
    libraryDialog->GetWindowText(caption, sizeof caption);
    EXPECT_STREQ(caption, "Library template");

    CExchangeDlg programDialog(NULL, kSharedTemplateId);
    // Made with no switch in force, so the template is looked up in the program. Id 101 exists in
    // both modules, and the caption tells which one was used.
    ASSERT_TRUE(programDialog.Create(kSharedTemplateId));
    programDialog.GetWindowText(caption, sizeof caption);
    EXPECT_STREQ(caption, kProgramCaption) << "the same id outside the switch is the program's";

    // The library's window is permanent in the library's map, and only temporary here.
    HWND hwnd = libraryDialog->m_hWnd;
    EXPECT_EQ(fixture.permanentObject(hwnd), libraryDialog);
    EXPECT_EQ(CWnd::FromHandlePermanent(hwnd), nullptr);
    CWnd* temporary = CWnd::FromHandle(hwnd);
    ASSERT_NE(temporary, nullptr);
    EXPECT_NE(temporary, libraryDialog);
    // Moves the window through the program's temporary and reads it back through the library's
    // object: two objects in two maps, but one window.
    temporary->MoveWindow(300, 40, 200, 120, TRUE);
    RECT r{};
    libraryDialog->GetWindowRect(&r);
    EXPECT_EQ(r.left, 300);
    EXPECT_EQ(r.top, 40);

    // Its messages run in the library's state: the parse message carries the library's name.
    EXPECT_EQ(libraryDialog->GetDlgItem(kFieldA)->GetSafeHwnd(), ::GetDlgItem(hwnd, kFieldA));
    ::SetDlgItemTextA(hwnd, kFieldA, "x");
    // "x" is not a number, so OK fails in the data exchange and its message goes to stderr.
    // Capturing has to start before the click.
    testing::internal::CaptureStderr();
    ::SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("Please enter a number."), std::string::npos) << printed;
    EXPECT_NE(printed.find("mfc_fixture"), std::string::npos) << printed;
    // A failed exchange leaves the dialog open; the valid 2.5 below is stored and hides it.
    EXPECT_TRUE(::IsWindowVisible(hwnd));
    ::SetDlgItemTextA(hwnd, kFieldA, "2.5");
    ::SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    // Read before Unload, since both the function and the dialog belong to the library.
    EXPECT_FLOAT_EQ(fixture.dialogValue(libraryDialog), 2.5f);
    EXPECT_FALSE(::IsWindowVisible(hwnd));
    fixture.Unload();
}

}  // namespace
}  // namespace mfc_test

namespace mfc_test {
namespace {

// Needs a separate process, because what happens after main returns cannot be observed from inside
// the test program itself.
TEST(ModuleState, ALibraryLinkedAtLoadTimeRunsExitInstanceAtProcessExitWithWindowsStillWorking)
{
    // The probe leaves its windows to the end of the process on purpose; leak checks would object.
    FILE* pipe = ::popen("ASAN_OPTIONS=detect_leaks=0 " MFC_EXIT_PROBE_PATH, "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    // Reads until the probe closes its output. A line longer than the buffer arrives in pieces,
    // which are simply joined.
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    const int status = ::pclose(pipe);
    // Zero means that the probe ended normally with exit code 0, so a crash during its shutdown
    // fails here even if the output is complete.
    EXPECT_EQ(status, 0) << output;
    // "exit" after "main done" shows that ExitInstance ran after main had finished its work.
    EXPECT_EQ(output, "init\nmain done\nexit\ndialog window alive at exit\nlater static destroyed\n");
}

}  // namespace
}  // namespace mfc_test
