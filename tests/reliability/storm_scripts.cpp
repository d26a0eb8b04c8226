#include "storm_scripts.h"

#include <random>
#include <sstream>

namespace {

class ScriptWriter {
public:
    explicit ScriptWriter(StormScript* script) : m_script(script) {}
    void At(long frame, const std::string& action)
    {
        m_text << "frame " << frame << ' ' << action << '\n';
        ++m_script->events;
    }
    void Finish(long frame)
    {
        At(frame, "close");
        m_script->lastFrame = frame;
        m_script->text = m_text.str();
    }
    // Alt held around another key, as the accelerator and the system menu want it.
    void AltKey(long frame, const char* key)
    {
        At(frame, "key-down VK_MENU");
        At(frame, std::string("key ") + key);
        At(frame, "key-up VK_MENU");
    }

private:
    StormScript* m_script;
    std::ostringstream m_text;
};

}  // namespace

StormScript SoakScript(long frames)
{
    StormScript script;
    ScriptWriter out(&script);
    const long kCycle = 600;
    long cycle = 0;
    for (long f = 10; f + kCycle < frames; f += kCycle, ++cycle) {
        out.At(f, "key-down VK_UP");
        out.At(f + 90, cycle % 2 ? "key-down VK_LEFT" : "key-down VK_RIGHT");
        out.At(f + 150, cycle % 2 ? "key-up VK_LEFT" : "key-up VK_RIGHT");
        out.At(f + 240, "key-up VK_UP");
        out.At(f + 250, "key-down VK_DOWN");
        out.At(f + 330, "key-up VK_DOWN");
        out.At(f + 340, "key-down B");
        out.At(f + 370, "key-up B");
        out.At(f + 380, "key W");  // flip
        // Stop, three single steps, go on.
        out.At(f + 420, "key VK_RETURN");
        for (int i = 0; i < 3; ++i)
            out.At(f + 425 + i * 5, "key VK_SPACE");
        out.At(f + 445, "key VK_RETURN");
        if (cycle % 3 == 2)
            out.At(f + 500, "key R");  // restart
        if (cycle % 4 == 1)
            out.At(f + 520, "key O");
    }
    out.Finish(frames);
    return script;
}

StormScript ChurnScript(long dialogSessions, long modeSwitches, long framesBetween)
{
    StormScript script;
    ScriptWriter out(&script);
    static const char* const kDialogKeys[] = {"VK_TAB", "VK_DOWN", "VK_UP", "VK_SPACE", "VK_TAB", "VK_DOWN"};
    long f = 20;
    for (long i = 0; i < dialogSessions || i < modeSwitches; ++i) {
        if (i < dialogSessions) {
            // F2, move about the dialog's controls (combo boxes change on Up/Down, radio
            // buttons on Space), then Enter takes the selection.
            out.At(f, "key VK_F2");
            for (long k = 0; k <= i % 5; ++k)
                out.At(f, std::string("key ") + kDialogKeys[(i + k) % 6]);
            out.At(f, "key VK_RETURN");
            ++script.dialogSessions;
            f += framesBetween;
        }
        if (i < modeSwitches) {
            out.At(f, "command 40003");  // the menu's switch, as Alt+Enter sends it
            ++script.modeSwitches;
            f += framesBetween;
        }
    }
    // Back to a window if the last switch left full screen, then a while of resizing alone.
    if (script.modeSwitches % 2)
        out.At(f, "command 40003"), ++script.modeSwitches, f += framesBetween;
    out.Finish(f + framesBetween);
    return script;
}

StormScript InputStormScript(long events, uint32_t seed)
{
    StormScript script;
    ScriptWriter out(&script);
    std::mt19937 random(seed);
    auto pick = [&](int n) { return int(random() % uint32_t(n)); };
    // Escape is the exit accelerator, so it never appears: menus and dialogs are left by a
    // click in the client area or by Enter.
    static const char* const kKeys[] = {"VK_UP", "VK_DOWN", "VK_LEFT", "VK_RIGHT", "B", "VK_SPACE", "VK_RETURN",
                                        "W", "R", "N", "M", "O", "P", "A", "Z", "VK_TAB", "VK_F1", "VK_F3",
                                        "VK_HOME", "VK_NEXT", "VK_NUMPAD5", "VK_SHIFT", "VK_CONTROL", "1"};
    static const char* const kButtons[] = {"left", "right", "middle"};
    const int nKeys = int(sizeof(kKeys) / sizeof(kKeys[0]));
    long f = 5;
    auto clientPoint = [&] { return std::to_string(40 + pick(760)) + " " + std::to_string(80 + pick(560)); };
    while (script.events < events) {
        f += pick(3);
        switch (pick(12)) {
        case 0:
        case 1:
            out.At(f, std::string(pick(2) ? "key-down " : "key-up ") + kKeys[pick(nKeys)]);
            break;
        case 2:
            out.At(f, std::string("key ") + kKeys[pick(nKeys)]);
            break;
        case 3:
            out.At(f, "char " + std::string(1, char('a' + pick(26))));
            break;
        case 4:
            out.At(f, "mouse-move " + std::to_string(pick(1920)) + " " + std::to_string(pick(1080)));
            break;
        case 5: {  // a click or drag anywhere on the desktop: title bars, frames, the camera dialog
            const std::string button = kButtons[pick(3)];
            out.At(f, "mouse-down " + button + " " + std::to_string(pick(1920)) + " " + std::to_string(pick(1080)));
            out.At(f + 1, "mouse-move " + std::to_string(pick(1920)) + " " + std::to_string(pick(1080)));
            out.At(f + 2, "mouse-up " + button + " " + std::to_string(pick(1920)) + " " + std::to_string(pick(1080)));
            out.At(f + 3, "mouse-down left " + clientPoint());
            out.At(f + 3, "mouse-up left " + clientPoint());
            f += 3;
            break;
        }
        case 6: {  // the device dialog: F2, a few keys among its controls, Enter
            out.At(f, "key VK_F2");
            for (int k = pick(6); k > 0; --k)
                out.At(f, std::string("key ") + (pick(3) == 0 ? "VK_TAB" : pick(2) ? "VK_DOWN" : "VK_UP"));
            out.At(f, "key VK_RETURN");
            break;
        }
        case 7:
            out.AltKey(f, "VK_RETURN");
            break;
        case 8:  // the system menu, left by a click in the client area
            out.AltKey(f, "VK_SPACE");
            out.At(f + 1, "key VK_DOWN");
            out.At(f + 2, "mouse-down left " + clientPoint());
            out.At(f + 2, "mouse-up left " + clientPoint());
            f += 2;
            break;
        case 9: {  // the menu commands that keep the program running
            static const char* const kCommands[] = {"40002", "40003", "40004", "40005"};
            out.At(f, std::string("command ") + kCommands[pick(4)]);
            if (pick(2))
                out.At(f, "key VK_RETURN");
            break;
        }
        case 10:  // the context menu, then a click beside it
            out.At(f, "mouse-down right " + clientPoint());
            out.At(f, "mouse-up right " + clientPoint());
            out.At(f + 1, "mouse-down left " + clientPoint());
            out.At(f + 1, "mouse-up left " + clientPoint());
            f += 1;
            break;
        default:
            out.At(f, std::string("key-up ") + kKeys[pick(4)]);
            break;
        }
    }
    // Whatever is held or open: release the keys, leave full screen only if in it is
    // unknowable, so just close.
    for (int i = 0; i < 4; ++i)
        out.At(f + 1, std::string("key-up ") + kKeys[i]);
    out.Finish(f + 30);
    return script;
}
