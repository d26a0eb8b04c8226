// Host script text -> ParseScript. Every event it returns is one the host can act on.
#include "fuzz_target.h"

#include "host/headless/host_script.h"

#include <string>
#include <vector>

using win32::host::ParseScript;
using win32::host::ScriptAction;
using win32::host::ScriptEvent;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> errors;
    const std::vector<ScriptEvent> events = ParseScript(text, &errors);

    // Counting starts at 1 because text without a newline is still one line.
    size_t nLines = 1;
    for (char c : text)
        nLines += c == '\n';
    // Events and errors share one budget, a line each plus one spare: "a\nb" has two lines, so at
    // most three results in total.
    FUZZ_CHECK(events.size() + errors.size() <= nLines + 1);
    // An error must be a single non-empty line.
    for (const std::string& error : errors)
        FUZZ_CHECK(!error.empty() && error.find('\n') == std::string::npos);
    const ScriptEvent* pPrevious = nullptr;
    for (const ScriptEvent& event : events) {
        // Line numbers start at 1, so 0 is as wrong as a number past the end of the text.
        FUZZ_CHECK(event.line >= 1 && size_t(event.line) <= nLines);
        FUZZ_CHECK(event.frame <= 1000000000u);
        // The host runs them in frame order, and lines of one frame in file order.
        if (pPrevious)
            FUZZ_CHECK(pPrevious->frame < event.frame ||
                       (pPrevious->frame == event.frame && pPrevious->line < event.line));
        // Pointing into the vector is fine because nothing changes events during the loop.
        pPrevious = &event;
        switch (event.action) {
        case ScriptAction::KeyDown:
        case ScriptAction::KeyUp:
        case ScriptAction::Key:
            FUZZ_CHECK(event.key <= 255);
            break;
        case ScriptAction::Char:
            FUZZ_CHECK(event.key <= 255);
            break;
        case ScriptAction::MouseDown:
        case ScriptAction::MouseUp:
            FUZZ_CHECK(event.button >= 0 && event.button <= 2);
            // Button events carry a position too, so they go on to the range check for mouse
            // moves.
            [[fallthrough]];
        case ScriptAction::MouseMove:
            FUZZ_CHECK(event.x >= -100000 && event.x <= 100000 && event.y >= -100000 && event.y <= 100000);
            break;
        case ScriptAction::Command:
            // The limit is the largest 16-bit value.
            FUZZ_CHECK(event.command <= 65535);
            break;
        case ScriptAction::Capture:
            FUZZ_CHECK(!event.file.empty());
            break;
        default:
            break;
        }
    }
    // Parsing is a pure function of the text.
    std::vector<std::string> errorsAgain;
    // Events are compared by number only, errors text by text. The second run gets its own vector,
    // so the errors of the first cannot mix in.
    FUZZ_CHECK(ParseScript(text, &errorsAgain).size() == events.size() && errorsAgain == errors);
    return 0;
}
