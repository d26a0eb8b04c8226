/*
 * Turns script text into a list of events ordered by frame. LoadScript reads the file up to a size
 * limit and hands the text to ParseScript, which cuts it into lines; ParseLine then splits a line
 * into words with Tokenize, checks them and fills in one ScriptEvent. Parsing carries on after a
 * bad line: the reason goes to the errors list under its line number and the remaining lines are
 * still read. Nothing is kept between calls, and both entry points write through the errors
 * pointer unchecked, so it must not be null.
 */
#include "host_script.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include <windows.h>

namespace win32::host {

namespace {

// These limits are also written out as text in the messages of ParseScript and LoadScript ("4096
// characters", "1 MiB"), so change both together.
constexpr size_t kMaxLine = 4096;
// A file read by LoadScript hits the byte limit first: the shortest event line, such as "frame 0
// close" with its newline, takes 14 bytes, so 1 MiB holds fewer than 75000 events. This limit
// matters for text given straight to ParseScript.
constexpr size_t kMaxEvents = 1u << 20;
constexpr size_t kMaxFileBytes = 1u << 20;

struct KeyName {
    const char* name;
    unsigned key;
};

// Letters and digits need no entry, because ParseVirtualKey maps them by their character code. A
// key without a name here can still be written as a number.
constexpr KeyName kKeyNames[] = {
    {"VK_LBUTTON", VK_LBUTTON}, {"VK_RBUTTON", VK_RBUTTON}, {"VK_MBUTTON", VK_MBUTTON}, {"VK_BACK", VK_BACK},
    {"VK_TAB", VK_TAB}, {"VK_RETURN", VK_RETURN}, {"VK_SHIFT", VK_SHIFT}, {"VK_CONTROL", VK_CONTROL},
    {"VK_MENU", VK_MENU}, {"VK_PAUSE", VK_PAUSE}, {"VK_CAPITAL", VK_CAPITAL}, {"VK_ESCAPE", VK_ESCAPE},
    {"VK_SPACE", VK_SPACE}, {"VK_PRIOR", VK_PRIOR}, {"VK_NEXT", VK_NEXT}, {"VK_END", VK_END}, {"VK_HOME", VK_HOME},
    {"VK_LEFT", VK_LEFT}, {"VK_UP", VK_UP}, {"VK_RIGHT", VK_RIGHT}, {"VK_DOWN", VK_DOWN},
    {"VK_SNAPSHOT", VK_SNAPSHOT}, {"VK_INSERT", VK_INSERT}, {"VK_DELETE", VK_DELETE}, {"VK_LWIN", VK_LWIN},
    {"VK_RWIN", VK_RWIN}, {"VK_APPS", VK_APPS}, {"VK_NUMPAD0", VK_NUMPAD0}, {"VK_NUMPAD1", VK_NUMPAD1},
    {"VK_NUMPAD2", VK_NUMPAD2}, {"VK_NUMPAD3", VK_NUMPAD3}, {"VK_NUMPAD4", VK_NUMPAD4}, {"VK_NUMPAD5", VK_NUMPAD5},
    {"VK_NUMPAD6", VK_NUMPAD6}, {"VK_NUMPAD7", VK_NUMPAD7}, {"VK_NUMPAD8", VK_NUMPAD8}, {"VK_NUMPAD9", VK_NUMPAD9},
    {"VK_MULTIPLY", VK_MULTIPLY}, {"VK_ADD", VK_ADD}, {"VK_SUBTRACT", VK_SUBTRACT}, {"VK_DECIMAL", VK_DECIMAL},
    {"VK_DIVIDE", VK_DIVIDE}, {"VK_F1", VK_F1}, {"VK_F2", VK_F2}, {"VK_F3", VK_F3}, {"VK_F4", VK_F4},
    {"VK_F5", VK_F5}, {"VK_F6", VK_F6}, {"VK_F7", VK_F7}, {"VK_F8", VK_F8}, {"VK_F9", VK_F9}, {"VK_F10", VK_F10},
    {"VK_F11", VK_F11}, {"VK_F12", VK_F12}, {"VK_NUMLOCK", VK_NUMLOCK}, {"VK_SCROLL", VK_SCROLL},
    {"VK_LSHIFT", VK_LSHIFT}, {"VK_RSHIFT", VK_RSHIFT}, {"VK_LCONTROL", VK_LCONTROL}, {"VK_RCONTROL", VK_RCONTROL},
    {"VK_LMENU", VK_LMENU}, {"VK_RMENU", VK_RMENU}, {"VK_OEM_1", VK_OEM_1}, {"VK_OEM_PLUS", VK_OEM_PLUS},
    {"VK_OEM_COMMA", VK_OEM_COMMA}, {"VK_OEM_MINUS", VK_OEM_MINUS}, {"VK_OEM_PERIOD", VK_OEM_PERIOD},
    {"VK_OEM_2", VK_OEM_2}, {"VK_OEM_3", VK_OEM_3}, {"VK_OEM_4", VK_OEM_4}, {"VK_OEM_5", VK_OEM_5},
    {"VK_OEM_6", VK_OEM_6}, {"VK_OEM_7", VK_OEM_7},
};

// Accepts an optional sign, then decimal digits or 0x and hex digits, and requires the whole text
// to be used: "-0x10" gives -16, while "12a" and "0x" fail. The range is inclusive, and *value is
// written only on success, so callers may keep a default in it.
bool ParseNumber(const std::string& text, long long low, long long high, long long* value)
{
    if (text.empty() || text.size() > 20)
        return false;
    size_t i = 0;
    bool negative = false;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        i = 1;
    }
    int base = 10;
    // Asks for at least one character after the prefix. A bare "0x" therefore stays in base 10 and
    // fails at the x.
    if (text.size() > i + 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    if (i >= text.size())
        return false;
    long long result = 0;
    for (; i < text.size(); ++i) {
        const int c = std::tolower(static_cast<unsigned char>(text[i]));
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else return false;
        result = result * base + digit;
        // Checked after each digit, so the value going into the next multiplication is at most
        // 2^40. Times 16 plus 15 that stays near 2^44, far inside a long long, and overflow cannot
        // happen before the range test below.
        if (result > (1LL << 40))
            return false;
    }
    if (negative)
        result = -result;
    if (result < low || result > high)
        return false;
    *value = result;
    return true;
}

// Splits a line into words; "double quotes" group words (no escapes inside).
bool Tokenize(const std::string& line, std::vector<std::string>* words, std::vector<bool>* quoted,
              std::string* problem)
{
    // The two output lists run in parallel: quoted[i] tells whether words[i] was written in
    // quotes. They can differ in length only when a quote is left open, and then the result is
    // false.
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i >= line.size())
            break;
        // A # starts a comment only where a word would begin, so "a#b" remains one word and a
        // quoted "#" is an ordinary argument.
        if (line[i] == '#')
            break;
        std::string word;
        quoted->push_back(line[i] == '"');
        if (line[i] == '"') {
            // Quotes count only at the start of a word. An empty pair gives an empty word, which
            // still counts as an argument.
            const size_t end = line.find('"', i + 1);
            if (end == std::string::npos) {
                *problem = "a quote is not closed";
                return false;
            }
            word = line.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
                word += line[i++];
        }
        words->push_back(word);
    }
    return true;
}

bool ParseButton(const std::string& name, int* button)
{
    if (name == "left") *button = 0;
    else if (name == "right") *button = 1;
    else if (name == "middle") *button = 2;
    else return false;
    return true;
}

// Returns false in two cases that the caller tells apart by *problem: left empty for a blank or
// comment line, filled in for an error. On failure the event may be partly filled and must be
// thrown away.
bool ParseLine(const std::string& line, int number, ScriptEvent* event, std::string* problem)
{
    std::vector<std::string> words;
    std::vector<bool> quotedWords;
    if (!Tokenize(line, &words, &quotedWords, problem))
        return false;
    if (words.empty())
        return false;
    long long value = 0;
    // The three words required here make words[2] valid and keep the subtraction for argc below
    // from wrapping around.
    if (words.size() < 3 || words[0] != "frame") {
        *problem = "expected \"frame N ACTION ...\"";
        return false;
    }
    if (!ParseNumber(words[1], 0, 1000000000, &value)) {
        *problem = "the frame number is not a number from 0 to 1000000000";
        return false;
    }
    event->frame = uint32_t(value);
    event->line = number;
    const std::string& action = words[2];
    const size_t argc = words.size() - 3;
    // There is no bounds check in args, so each action calls wantArgs first and returns if the
    // count is wrong. The count must match exactly; surplus words are an error too.
    auto args = [&](size_t i) -> const std::string& { return words[3 + i]; };
    auto wantArgs = [&](size_t n, const char* usage) {
        if (argc == n)
            return true;
        *problem = std::string("usage: ") + usage;
        return false;
    };
    // Takes two neighbouring arguments, x at first and y at first + 1. Negative values are
    // allowed, and the limits fit an int, so the casts lose nothing.
    auto coordinates = [&](size_t first) {
        long long x = 0, y = 0;
        if (!ParseNumber(args(first), -100000, 100000, &x) || !ParseNumber(args(first + 1), -100000, 100000, &y)) {
            *problem = "coordinates must be numbers";
            return false;
        }
        event->x = int(x);
        event->y = int(y);
        return true;
    };
    if (action == "key-down" || action == "key-up" || action == "key") {
        if (!wantArgs(1, "key-down|key-up|key VK"))
            return false;
        // Text quoted back in a message is cut to 40 characters, which keeps an error short even
        // when the word fills a whole line.
        if (!ParseVirtualKey(args(0), &event->key)) {
            *problem = "unknown key \"" + args(0).substr(0, 40) + "\"";
            return false;
        }
        event->action = action == "key" ? ScriptAction::Key : action == "key-down" ? ScriptAction::KeyDown : ScriptAction::KeyUp;
        return true;
    }
    if (action == "char") {
        if (!wantArgs(1, "char C"))
            return false;
        // A single character is taken literally before numbers are tried: "char 5" gives code 53,
        // the character 5, while "char 05" gives code 5. The unsigned char cast keeps bytes above
        // 127 in the range 128 to 255 instead of letting them sign-extend. A character of several
        // UTF-8 bytes is refused.
        if (args(0).size() == 1) {
            event->key = static_cast<unsigned char>(args(0)[0]);
        } else if (ParseNumber(args(0), 1, 255, &value)) {
            event->key = unsigned(value);
        } else {
            *problem = "char takes one character or a code from 1 to 255";
            return false;
        }
        event->action = ScriptAction::Char;
        return true;
    }
    if (action == "mouse-move") {
        // The order of this test matters: coordinates reads two arguments and may run only once
        // wantArgs has confirmed them.
        if (!wantArgs(2, "mouse-move X Y") || !coordinates(0))
            return false;
        event->action = ScriptAction::MouseMove;
        return true;
    }
    if (action == "mouse-down" || action == "mouse-up") {
        if (!wantArgs(3, "mouse-down|mouse-up left|right|middle X Y"))
            return false;
        if (!ParseButton(args(0), &event->button)) {
            *problem = "the button is left, right or middle";
            return false;
        }
        if (!coordinates(1))
            return false;
        event->action = action == "mouse-down" ? ScriptAction::MouseDown : ScriptAction::MouseUp;
        return true;
    }
    if (action == "command") {
        if (!wantArgs(1, "command ID"))
            return false;
        if (!ParseNumber(args(0), 0, 65535, &value)) {
            *problem = "the command id is a number from 0 to 65535";
            return false;
        }
        event->command = unsigned(value);
        event->action = ScriptAction::Command;
        return true;
    }
    if (action == "capture") {
        if (!wantArgs(2, "capture main|\"CAPTION\" FILE.png"))
            return false;
        // Index 3 is the first argument, after "frame", the number and the action. The quotes
        // decide the meaning: bare main selects the main window, stored as an empty string, while
        // "main" in quotes is a caption.
        const bool quoted = quotedWords[3];
        if (args(0) != "main" && !quoted) {
            *problem = "the window is main or a caption in double quotes";
            return false;
        }
        if (args(1).empty()) {
            *problem = "the file name is empty";
            return false;
        }
        event->window = quoted ? args(0) : "";
        event->file = args(1);
        event->action = ScriptAction::Capture;
        return true;
    }
    if (action == "close") {
        if (!wantArgs(0, "close"))
            return false;
        event->action = ScriptAction::Close;
        return true;
    }
    *problem = "unknown action \"" + action.substr(0, 40) + "\"";
    return false;
}

}  // namespace

bool ParseVirtualKey(const std::string& name, unsigned* key)
{
    // Virtual-key codes of letters and digits equal their upper-case ASCII codes, so "a" and "A"
    // both give 65. This comes before the number test, so "5" is the digit key, code 53; key code
    // 5 has to be written "05" or "0x5".
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
        *key = unsigned(std::toupper(static_cast<unsigned char>(name[0])));
        return true;
    }
    for (const KeyName& entry : kKeyNames) {
        // The match is exact and case-sensitive: "vk_up" is not found, and fails as a number as
        // well.
        if (name == entry.name) {
            *key = entry.key;
            return true;
        }
    }
    long long value = 0;
    if (ParseNumber(name, 1, 255, &value)) {
        *key = unsigned(value);
        return true;
    }
    return false;
}

std::vector<ScriptEvent> ParseScript(const std::string& text, std::vector<std::string>* errors)
{
    std::vector<ScriptEvent> events;
    size_t start = 0;
    int number = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Counted before any line can be skipped, so blank, overlong and faulty lines keep their
        // place and the reported numbers agree with a text editor.
        ++number;
        // Removed before the length test, so a Windows line ending does not count towards the
        // limit.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.size() > kMaxLine) {
            errors->push_back("script line " + std::to_string(number) + ": longer than 4096 characters");
            continue;
        }
        ScriptEvent event;
        std::string problem;
        if (ParseLine(line, number, &event, &problem)) {
            // Tested only once a line has parsed, so comments or bad lines after the last
            // permitted event do not set it off.
            if (events.size() >= kMaxEvents) {
                errors->push_back("script line " + std::to_string(number) + ": too many events; the rest is ignored");
                break;
            }
            events.push_back(event);
        } else if (!problem.empty()) {
            errors->push_back("script line " + std::to_string(number) + ": " + problem);
        }
    }
    // The sort must be stable: a key-down and a key-up for the same frame have to stay in script
    // order. Lines may otherwise be written in any frame order; frames 20, 5, 5 come out as 5, 5,
    // 20 with the two 5s as written.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return events;
}

// A file that cannot be opened gives an error and an empty list, whereas an empty file gives an
// empty list with no error.
std::vector<ScriptEvent> LoadScript(const char* path, std::vector<std::string>* errors)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        errors->push_back(std::string("script ") + path + ": cannot be opened");
        return {};
    }
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        // Checked before appending, so the text cannot grow past the limit. The block that would
        // cross it is dropped whole, and what was read before it is still parsed.
        if (text.size() + n > kMaxFileBytes) {
            errors->push_back(std::string("script ") + path + ": larger than 1 MiB; the rest is ignored");
            break;
        }
        text.append(buffer, n);
    }
    std::fclose(file);
    return ParseScript(text, errors);
}

}  // namespace win32::host
