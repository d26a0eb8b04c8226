// The headless host's script: one event a line, "frame N ACTION ARGS", parsed from outside
// input with bounds on every size; a bad line is reported and skipped.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace win32::host {

enum class ScriptAction { KeyDown, KeyUp, Key, Char, MouseMove, MouseDown, MouseUp, Command, Capture, Close };

struct ScriptEvent {
    uint32_t frame = 0;
    ScriptAction action = ScriptAction::Close;
    int line = 0;
    unsigned key = 0;        // virtual key, or the character of Char
    int button = 0;          // 0 left, 1 right, 2 middle
    int x = 0, y = 0;
    unsigned command = 0;
    std::string window;      // capture: empty for the main window, else a caption
    std::string file;        // capture: the PNG path
};

// Parses a whole script; problems go to `errors` as one line each ("script line 3: ...").
std::vector<ScriptEvent> ParseScript(const std::string& text, std::vector<std::string>* errors);
// Reads and parses a script file (at most 1 MiB).
std::vector<ScriptEvent> LoadScript(const char* path, std::vector<std::string>* errors);
// A key name: "VK_UP", a letter or digit, or a number 0..255; false if unknown.
bool ParseVirtualKey(const std::string& name, unsigned* key);

}  // namespace win32::host
