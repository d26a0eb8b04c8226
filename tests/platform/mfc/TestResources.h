// Dialog templates of the test program's own module.
#pragma once

namespace mfc_test {

// Same id as the fixture library's template, with another caption.
constexpr int kSharedTemplateId = 101;
constexpr const char* kProgramCaption = "Program template";

// Three number fields and OK/Cancel.
constexpr int kNumbersTemplateId = 200;
constexpr int kFieldA = 1001;
constexpr int kFieldB = 1002;
constexpr int kFieldC = 1003;
// The same without DS_SETFONT: the dialog procedure's first message is WM_INITDIALOG.
constexpr int kNumbersNoFontTemplateId = 201;

}  // namespace mfc_test
