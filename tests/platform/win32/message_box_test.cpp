// Headless message boxes: caption and text on stderr, the default button as the answer.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// Calls MessageBoxA with several button sets while stderr is captured, and checks the returned
// button, the printed texts and the word for the kind of box.
struct BoxCase {
    UINT type;
    int answer;
    const char* kind;
};

TEST(MessageBox, HeadlessBoxesPrintCaptionAndTextAndAnswerWithTheDefaultButton)
{
    // MB_DEFBUTTON flags count buttons from the left, and no flag means the first. Yes, No, Cancel
    // with MB_DEFBUTTON3 thus answers IDCANCEL, and plain MB_YESNO answers IDYES. The kind word
    // follows the icon flag, "message" standing for no icon.
    const BoxCase cases[] = {
        {MB_OK | MB_ICONERROR, IDOK, "error"},
        {MB_OK | MB_ICONWARNING, IDOK, "warning"},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL, "message"},
        {MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONQUESTION, IDCANCEL, "question"},
        {MB_YESNO, IDYES, "message"},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY, "message"},
        {MB_RETRYCANCEL | MB_DEFBUTTON3, IDCANCEL, "message"},  // no third button: the last one
    };
    for (const BoxCase& c : cases) {
        // Captured anew for each case, so a text printed by an earlier box cannot satisfy a later
        // check.
        testing::internal::CaptureStderr();
        const int answer = MessageBoxA(nullptr, "Could not reset the Direct3D device.", "DX Shell Common porpose App",
                                       c.type);
        const std::string printed = testing::internal::GetCapturedStderr();
        EXPECT_EQ(answer, c.answer) << c.type;
        EXPECT_NE(printed.find("DX Shell Common porpose App"), std::string::npos) << printed;
        EXPECT_NE(printed.find("Could not reset the Direct3D device."), std::string::npos) << printed;
        EXPECT_NE(printed.find(c.kind), std::string::npos) << printed;
    }
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(reinterpret_cast<HWND>(uintptr_t(0x77770001)), nullptr, nullptr, MB_OK), IDOK)
        << "a stale owner and missing texts do not stop the box";
    // Ends the capture; the output is dropped because only the answer counts here.
    testing::internal::GetCapturedStderr();
}

}  // namespace
