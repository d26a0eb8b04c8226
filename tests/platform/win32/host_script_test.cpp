// The headless host's script: parsing (bounded, every action, clear errors) and a whole
// program driven to a capture, a key, a command and a close; the frame limit; the fixed clock.
#include <gtest/gtest.h>

#include <windows.h>

#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/headless/host_script.h"

// POSIX leaves this declaration to the program. RunDemo reads it to hand the test's own
// environment on to the child.
extern char** environ;

namespace {

using win32::host::ParseScript;
using win32::host::ScriptAction;
using win32::host::ScriptEvent;

// Zero in key means the key is not compared, as for mouse and command lines.
struct GoodLine {
    const char* line;
    ScriptAction action;
    uint32_t frame;
    unsigned key;
    int x, y;
};

TEST(HostScriptParser, ReadsEveryActionWithItsArguments)
{
    const GoodLine cases[] = {
        {"frame 3 key-down VK_UP", ScriptAction::KeyDown, 3, VK_UP, 0, 0},
        {"frame 4 key-up b", ScriptAction::KeyUp, 4, 'B', 0, 0},
        {"frame 5 key 113", ScriptAction::Key, 5, VK_F2, 0, 0},
        {"  frame 6   key   VK_RETURN   # go", ScriptAction::Key, 6, VK_RETURN, 0, 0},
        {"frame 7 char x", ScriptAction::Char, 7, 'x', 0, 0},
        {"frame 8 mouse-move 10 -20", ScriptAction::MouseMove, 8, 0, 10, -20},
        {"frame 9 mouse-down right 5 6", ScriptAction::MouseDown, 9, 0, 5, 6},
        {"frame 10 mouse-up middle 7 8", ScriptAction::MouseUp, 10, 0, 7, 8},
        {"frame 11 command 40004", ScriptAction::Command, 11, 0, 0, 0},
        {"frame 12 close", ScriptAction::Close, 12, 0, 0, 0},
    };
    for (const GoodLine& c : cases) {
        std::vector<std::string> errors;
        const std::vector<ScriptEvent> events = ParseScript(c.line, &errors);
        ASSERT_EQ(events.size(), 1u) << c.line;
        EXPECT_TRUE(errors.empty()) << c.line << ": " << (errors.empty() ? "" : errors[0]);
        EXPECT_EQ(events[0].action, c.action) << c.line;
        EXPECT_EQ(events[0].frame, c.frame) << c.line;
        // Rows with key 0 skip this check, so the command row proves its action and frame but not
        // that 40004 was stored.
        if (c.key) {
            EXPECT_EQ(events[0].key, c.key) << c.line;
        }
        EXPECT_EQ(events[0].x, c.x) << c.line;
        EXPECT_EQ(events[0].y, c.y) << c.line;
    }
    std::vector<std::string> errors;
    // The word main yields an empty window name, while quoted arguments keep their spaces.
    const auto captures = ParseScript("frame 1 capture main out.png\nframe 2 capture \"Camera Dialog\" \"my shot.png\"",
                                      &errors);
    ASSERT_EQ(captures.size(), 2u);
    EXPECT_EQ(captures[0].window, "");
    EXPECT_EQ(captures[0].file, "out.png");
    EXPECT_EQ(captures[1].window, "Camera Dialog");
    EXPECT_EQ(captures[1].file, "my shot.png");
    EXPECT_EQ(ParseScript("frame 1 mouse-down right 1 2", &errors)[0].button, 1);
}

TEST(HostScriptParser, BadLinesAreNamedAndSkippedAndEventsSortByFrame)
{
    const std::string script =
        "# a comment\n"
        "\n"
        "frame 9 close\n"
        "frame x key VK_UP\n"
        "frame 2 key VK_NOPE\n"
        "frame 2 jump\n"
        "frame 2 mouse-down left 1\n"
        "frame 2 capture window shot.png\n"
        "frame 2 capture \"unclosed shot.png\n"
        "frame 99999999999 close\n"
        "frame 2 command 70000\n"
        "frame 2 char %s%n\n"
        "key VK_UP\n"
        "frame 1 key VK_SPACE\n" +
        std::string(5000, 'a') + "\n";
    std::vector<std::string> errors;
    const std::vector<ScriptEvent> events = ParseScript(script, &errors);
    ASSERT_EQ(events.size(), 2u);
    // Frame 1 stands after frame 9 in the text, so its place at the front proves the sort.
    EXPECT_EQ(events[0].frame, 1u) << "sorted by frame";
    EXPECT_EQ(events[1].action, ScriptAction::Close);
    // The errors are expected in the order of the text, one for each bad line. Adding or removing
    // a script line above shifts these numbers.
    const int badLines[] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15};
    ASSERT_EQ(errors.size(), std::size(badLines));
    for (size_t i = 0; i < std::size(badLines); ++i)
        EXPECT_EQ(errors[i].rfind("script line " + std::to_string(badLines[i]) + ":", 0), 0u) << errors[i];
}

// An exit code of -1 means the program could not be started or was ended by a signal.
struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened gives an empty string, so a run that never started shows up as
// missing output.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the demo to its end on the headless host, with its output and errors sent to files in the
// directory. Each setting is a whole NAME=value entry; mode becomes the only argument, or there is
// none when it is null.
RunResult RunDemo(const std::string& directory, const std::vector<std::string>& settings, const char* mode = nullptr)
{
    std::vector<std::string> environment = settings;
    environment.push_back("WIN32_HOST=headless");
    // Comparing only the first ten characters also drops inherited names such as
    // WIN32_HOST_SCRIPT, so settings from the developer's shell cannot change a run.
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "WIN32_HOST", 10) != 0)
            environment.push_back(*e);
    // These pointers lead into the strings of environment, so that vector must not change from
    // here until the spawn. The closing null marks the end of the list.
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    const std::string outPath = directory + "/out.txt", errPath = directory + "/err.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With files instead of pipes the child cannot block on a full pipe while the parent sits in
    // waitpid. O_TRUNC matters because several runs share one directory and must not see each
    // other's output.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    char program[] = SCRIPT_DEMO_PATH;
    std::string argument = mode ? mode : "";
    // Without a mode the second entry is null and already ends the list.
    char* argv[] = {program, mode ? argument.data() : nullptr, nullptr};
    pid_t pid = 0;
    RunResult result;
    if (posix_spawn(&pid, program, &actions, nullptr, argv, envp.data()) == 0) {
        int status = 0;
        // This wait has no time limit: a program that never ends hangs the test. Runs therefore
        // need an end of their own, such as a close event, a frame limit or the idle limit.
        waitpid(pid, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = ReadAll(outPath);
    result.err = ReadAll(errPath);
    return result;
}

struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB
    // Does no bounds check; callers check the image's size first or keep to coordinates they know
    // are inside.
    uint32_t At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Fills image only once the whole file has been decoded; on failure it is left as it was.
bool ReadPng(const std::string& path, Image* image)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str()))
        return false;
    // The format has to be set between the two libpng calls: it makes libpng convert whatever the
    // file holds to three bytes per pixel, and PNG_IMAGE_SIZE depends on it.
    png.format = PNG_FORMAT_RGB;
    std::vector<png_byte> bytes(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, bytes.data(), 0, nullptr))
        return false;
    image->width = int(png.width);
    image->height = int(png.height);
    image->pixels.resize(size_t(png.width) * png.height);
    // Packs each byte triple with red on top: 12 34 56 in hex becomes 0x123456.
    for (size_t i = 0; i < image->pixels.size(); ++i)
        image->pixels[i] = uint32_t(bytes[i * 3] << 16 | bytes[i * 3 + 1] << 8 | bytes[i * 3 + 2]);
    return true;
}

// A COLORREF holds red in its lowest byte, the reverse of Image's pixels. Pure red, 0x0000FF,
// comes out as 0xFF0000 and can then be compared with At.
uint32_t SysColor(int index)
{
    const COLORREF c = GetSysColor(index);
    return uint32_t(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c));
}

class ScriptedProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the unique suffix over the X's in place, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/win32_script_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
    }
    void TearDown() override
    {
        // rmdir removes only an empty directory, so a test that writes a file under a new name
        // must add that name here, or the directory stays behind.
        for (const char* name : {"/out.txt", "/err.txt", "/script.txt", "/main.png", "/caption.png"})
            std::remove((directory + name).c_str());
        rmdir(directory.c_str());
    }
    std::string WriteScript(const std::string& text)
    {
        const std::string path = directory + "/script.txt";
        // The temporary stream closes at the end of the statement, so the text is written out
        // before the program is started.
        std::ofstream(path) << text;
        return path;
    }
    std::string directory;
};

TEST_F(ScriptedProgram, RunsToACaptureOfTheWholeWindowAKeyACommandAndAClose)
{
    // The bogus line is the fourth, the number looked for in the errors below. Events after it
    // must still run, which shows that a bad line does not stop the script.
    const std::string script = WriteScript(
        "frame 3 capture main " + directory + "/main.png\n"
        "frame 4 key VK_F2\n"
        "frame 4 command 40004\n"
        "frame 5 bogus\n"
        "frame 5 capture \"Script Demo\" " + directory + "/caption.png\n"
        "frame 5 capture \"No Such Window\" " + directory + "/none.png\n"
        "frame 6 close\n");
    const RunResult run = RunDemo(directory, {"WIN32_HOST_SCRIPT=" + script, "WIN32_HOST_CLOCK=fixed:20"});
    EXPECT_EQ(run.exitCode, 7) << "the loop ends with WM_QUIT's code\n" << run.err;
    EXPECT_NE(run.out.find("key 113\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("command 40004\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("frames 6\n"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("script line 4:"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("No Such Window"), std::string::npos) << run.err;

    Image image;
    ASSERT_TRUE(ReadPng(directory + "/main.png", &image)) << run.err;
    // The whole window: 200 x 150 client, 4 px sizing frame, 19 px caption, 19 px menu bar.
    EXPECT_EQ(image.width, 208);
    // 150 client rows, two 4 px frames, caption and menu bar: 150 + 8 + 19 + 19 = 196. The width
    // is 200 + 8 = 208.
    EXPECT_EQ(image.height, 196);
    // Comes to 42, the first client row; the checks below take the client's centre and two
    // opposite corners.
    const int clientTop = 4 + 19 + 19;
    EXPECT_EQ(image.At(4 + 100, clientTop + 75), 0xFF0000u) << "the class brush filled the client area";
    EXPECT_EQ(image.At(4, clientTop), 0xFF0000u);
    EXPECT_EQ(image.At(4 + 199, clientTop + 149), 0xFF0000u);
    EXPECT_EQ(image.At(120, 4 + 8), SysColor(COLOR_ACTIVECAPTION)) << "the caption of the active window";
    EXPECT_EQ(image.At(200, 4 + 19 + 9), SysColor(COLOR_MENU)) << "the menu bar beyond its items";
    // Row 41 is the last one of the menu bar, so the brush colour there would mean the client area
    // was painted too high.
    EXPECT_NE(image.At(4 + 100, clientTop - 1), 0xFF0000u) << "the client area starts below the menu bar";
    Image byCaption;
    ASSERT_TRUE(ReadPng(directory + "/caption.png", &byCaption));
    // The two captures are taken at frames 3 and 5, so equality also requires that the key and the
    // command in between changed nothing on screen.
    EXPECT_EQ(byCaption.pixels, image.pixels) << "the same window found by its caption";
}

TEST_F(ScriptedProgram, FixedClockAdvancesExactlyOneStepPerFrame)
{
    // There is no script here, so the frame limit alone has to end the run.
    const RunResult run = RunDemo(directory, {"WIN32_HOST_FRAMES=5", "WIN32_HOST_CLOCK=fixed:16.5"});
    EXPECT_EQ(run.exitCode, 7) << run.err;
    EXPECT_NE(run.out.find("frames 5\n"), std::string::npos) << "the frame limit closed the window\n" << run.out;
    std::istringstream lines(run.out);
    std::string line;
    int deltas = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("delta ", 0) != 0)
            continue;
        ++deltas;
        // The step of 16.5 ms in nanoseconds. Comparing the whole line leaves no room for rounding
        // drift in any frame.
        EXPECT_EQ(line, "delta 16500000") << "frame " << deltas;
    }
    // Without this count, a run that printed no delta lines at all would pass the loop unnoticed.
    EXPECT_EQ(deltas, 5);
}

// The demo window sits at (40, 30); its menu bar starts 4 + 19 px below that, "File" first.
constexpr int kFileX = 40 + 4 + 12, kBarY = 30 + 4 + 19 + 9;
// The first item of a popup opened at y sits 3 px below its top, 18 px high.
constexpr int kFirstItemOffset = 3 + 9;

// Both expected and forbidden are searched for as plain substrings of the output. A trailing
// newline in them pins the end of the number, so "command 2\n" does not match "command 21". A null
// mode starts the demo without an argument.
struct MenuCase {
    const char* name;
    std::string script;
    const char* mode;
    const char* expected;   // a line the demo prints
    const char* forbidden;  // a line it must not print
};

TEST_F(ScriptedProgram, MenusWorkWithMouseAndKeyboardAndReturnThroughWmCommand)
{
    // Press and release fall on the same point, (56, 62), in the same frame, so this is a click
    // and not a drag.
    const std::string clickFile = "frame 2 mouse-down left " + std::to_string(kFileX) + " " + std::to_string(kBarY) +
                                  "\nframe 2 mouse-up left " + std::to_string(kFileX) + " " + std::to_string(kBarY) + "\n";
    // Comes to 84: the window's top at 30, frame, caption and menu bar below it, then the middle
    // of the popup's first item.
    const int firstItemY = 30 + 4 + 19 + 19 + kFirstItemOffset;
    const MenuCase cases[] = {
        {"menu bar by mouse",
         clickFile + "frame 3 mouse-down left " + std::to_string(kFileX + 10) + " " + std::to_string(firstItemY) +
             "\nframe 3 mouse-up left " + std::to_string(kFileX + 10) + " " + std::to_string(firstItemY) +
             "\nframe 9 close\n",
         nullptr, "command 2\n", "command 3\n"},
        {"menu bar by keyboard: Alt alone, Right, Down, Enter",
         "frame 2 key VK_MENU\nframe 2 key VK_RIGHT\nframe 2 key VK_DOWN\nframe 2 key VK_RETURN\nframe 9 close\n",
         nullptr, "command 3\n", "command 2\n"},
        {"mnemonic Alt+F then E&xit's x",
         "frame 2 key-down VK_MENU\nframe 2 key F\nframe 2 key-up VK_MENU\nframe 2 char x\nframe 9 close\n",
         nullptr, "command 2\n", "command 3\n"},
        {"mnemonics typed as keys, as a keyboard sends them: Alt+F then X",
         "frame 2 key-down VK_MENU\nframe 2 key F\nframe 2 key-up VK_MENU\nframe 2 key X\nframe 9 close\n",
         nullptr, "command 2\n", "command 3\n"},
        {"Alt tapped in an open menu ends it, and the next key is the window's",
         "frame 2 key VK_F10\nframe 2 key VK_DOWN\nframe 2 key VK_MENU\nframe 2 key X\nframe 9 close\n", nullptr,
         "key 88\n", "command 2\n"},
        {"F10 tapped in an open menu ends it too",
         "frame 2 key VK_F10\nframe 2 key VK_DOWN\nframe 2 key VK_F10\nframe 2 key X\nframe 9 close\n", nullptr,
         "key 88\n", "command 2\n"},
        {"context menu from a right click, chosen in a modal loop",
         "frame 1 mouse-down right 100 150\nframe 1 mouse-up right 100 150\n"
         "frame 2 mouse-down left 110 " + std::to_string(150 + kFirstItemOffset) +
             "\nframe 2 mouse-up left 110 " + std::to_string(150 + kFirstItemOffset) + "\nframe 3 close\n",
         "modal", "command 3\n", "command 2\n"},
        {"Escape cancels",
         clickFile + "frame 3 key VK_ESCAPE\nframe 3 key VK_ESCAPE\nframe 4 command 55\nframe 9 close\n", nullptr,
         "command 55\n", "command 2\n"},
    };
    for (const MenuCase& c : cases) {
        const std::string script = WriteScript(c.script);
        const RunResult run = RunDemo(directory, {"WIN32_HOST_SCRIPT=" + script, "WIN32_HOST_IDLE_MS=3000"}, c.mode);
        // A run closed by the idle limit also ends with code 7, as the test of the unattended
        // modal loop shows. The code alone therefore does not prove that the script worked; the
        // output checks that follow do.
        EXPECT_EQ(run.exitCode, 7) << c.name << "\n" << run.err;
        EXPECT_NE(run.out.find(c.expected), std::string::npos) << c.name << "\n" << run.out << run.err;
        EXPECT_EQ(run.out.find(c.forbidden), std::string::npos) << c.name << "\n" << run.out;
        // Both lines are required in every case, so a command that arrived without the menu
        // opening, or a menu that never closed, fails even if the expected line is there.
        EXPECT_NE(run.out.find("enter menu loop\n"), std::string::npos) << c.name;
        EXPECT_NE(run.out.find("exit menu loop\n"), std::string::npos) << c.name;
    }
}

TEST_F(ScriptedProgram, AltEnterFromAScriptReachesTheAcceleratorAlsoWithTheOwnedWindowActive)
{
    // Lacks the "frame 3 " of its first line, which the cases below put in front. A use without
    // that prefix would start with a line the parser rejects.
    const std::string altEnter = "key-down VK_MENU\nframe 3 key VK_RETURN\nframe 3 key-up VK_MENU\n";
    // The owned window's caption, at (300, 30) with a 4 px frame.
    const std::string clickOwned = "frame 2 mouse-down left 360 40\nframe 2 mouse-up left 360 40\n";
    // The forbidden commands have no newline and so match anywhere in the output. Enter alone is
    // the counterpart of Alt+Enter: it must give 40002 where the others give 40003, which shows
    // that the state of Alt decides.
    const MenuCase cases[] = {
        {"Alt+Enter", "frame 3 " + altEnter + "frame 9 close\n", "owned", "command 40003\n", "command 40002"},
        {"Enter alone", "frame 3 key VK_RETURN\nframe 9 close\n", "owned", "command 40002\n", "command 40003"},
        {"Alt held down over several frames",
         "frame 2 key-down VK_MENU\nframe 4 key VK_RETURN\nframe 6 key-up VK_MENU\nframe 9 close\n", "owned",
         "command 40003\n", "command 40002"},
        {"Alt+Enter with the owned window active", clickOwned + "frame 3 " + altEnter + "frame 9 close\n", "owned",
         "command 40003\n", "in the background"},
        {"left Alt", "frame 3 key-down VK_LMENU\nframe 3 key VK_RETURN\nframe 3 key-up VK_LMENU\nframe 9 close\n",
         "owned", "command 40003\n", "command 40002"},
    };
    for (const MenuCase& c : cases) {
        const std::string script = WriteScript(c.script);
        const RunResult run = RunDemo(directory, {"WIN32_HOST_SCRIPT=" + script, "WIN32_HOST_IDLE_MS=3000"}, c.mode);
        EXPECT_EQ(run.exitCode, 7) << c.name << "\n" << run.err;
        EXPECT_NE(run.out.find(c.expected), std::string::npos) << c.name << "\n" << run.out << run.err;
        EXPECT_EQ(run.out.find(c.forbidden), std::string::npos) << c.name << "\n" << run.out;
    }
}

TEST_F(ScriptedProgram, TimersFallDueByTheFixedClock)
{
    // Steps of 16.5 ms, one for the idle pass before the first frame: a 100 ms timer started
    // after frame 1 (33 ms) first falls due at 133 ms, which frame 8 (148.5 ms) reaches; each
    // time it is set again from the clock's whole milliseconds. A modal loop presents no
    // frames: each wait moves the clock on by whole steps (7 x 16.5 ms).
    struct Case {
        const char* name;
        const char* mode;
        const char* script;
        // Expected lines in order, each with the frame number and the clock in whole milliseconds.
        const char* timers;
    };
    // In the render loop frame n is at (n + 1) x 16.5 ms. Set again at 148, the timer is due at
    // 248: frame 14 (247.5) misses it and frame 15 (264) reaches it. The next is due at 364,
    // missed at 363 and reached at 379.5. In the modal loop seven steps give 115.5; due again at
    // 215, thirteen steps (214.5) fall just short and fourteen give 231.
    const Case cases[] = {
        {"render loop", nullptr, "frame 1 command 30\nframe 200 close\n", "timer 8 148\ntimer 15 264\ntimer 22 379\n"},
        {"modal loop", "modal", "frame 0 command 30\n", "timer 0 115\ntimer 0 231\ntimer 0 346\n"},
    };
    for (const Case& c : cases) {
        const std::string script = WriteScript(c.script);
        const RunResult run =
            RunDemo(directory, {"WIN32_HOST_SCRIPT=" + script, "WIN32_HOST_CLOCK=fixed:16.5"}, c.mode);
        EXPECT_EQ(run.exitCode, 7) << c.name << "\n" << run.err;
        std::string timers;
        std::istringstream lines(run.out);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("timer ", 0) == 0)
                timers += line + "\n";
        // Comparing all timer lines at once also catches an extra, missing or reordered one.
        EXPECT_EQ(timers, c.timers) << c.name;
    }
}

TEST_F(ScriptedProgram, AModalLoopGetsTheScriptAndAnUnattendedOneStillEnds)
{
    const std::string script = WriteScript("frame 50 key VK_F2\nframe 80 command 9\nframe 90 close\n");
    // The settings hold neither a frame limit nor an idle limit, so the close at frame 90 has to
    // come due in the modal loop.
    RunResult run = RunDemo(directory, {"WIN32_HOST_SCRIPT=" + script}, "modal");
    EXPECT_EQ(run.exitCode, 7) << run.err;
    // The three lines must follow each other directly, which fixes the order of key and command
    // and allows nothing printed between them.
    EXPECT_NE(run.out.find("key 113\ncommand 9\nframes 0\n"), std::string::npos)
        << "events come due although no frame is presented\n" << run.out;

    // With no script at all, only the idle limit can end this run. The message in the error output
    // tells that end from an ordinary close.
    run = RunDemo(directory, {"WIN32_HOST_IDLE_MS=200"}, "modal");
    EXPECT_EQ(run.exitCode, 7) << "the idle host closed the window\n" << run.err;
    EXPECT_NE(run.err.find("closing the active window"), std::string::npos) << run.err;
}

TEST_F(ScriptedProgram, ARenderLoopThatStopsPresentingStillGetsTheScriptAndEnds)
{
    // Frames stop after the third: later events still come, one frame number at a time,
    // and with none left the idle limit ends the run.
    const std::string script = WriteScript("frame 2 command 21\nframe 40 command 22\nframe 900 command 23\n"
                                           "frame 901 close\n");
    RunResult run = RunDemo(directory, {"WIN32_HOST_SCRIPT=" + script, "WIN32_HOST_IDLE_MS=500"}, "stall");
    EXPECT_EQ(run.exitCode, 7) << run.err;
    // Keeps every line except the deltas, so an unexpected message fails the comparison as well as
    // a missing command.
    std::string commands;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("delta ", 0) != 0)
            commands += line + "\n";
    EXPECT_EQ(commands, "command 21\ncommand 22\ncommand 23\nframes 3\n");
    EXPECT_NE(run.err.find("the script goes on without frames"), std::string::npos) << run.err;
    // Both ways of ending give exit code 7, so the absence of this message is what shows that the
    // script got as far as frame 901.
    EXPECT_EQ(run.err.find("closing the active window"), std::string::npos) << "the script's close ended it";

    // The same stall without a script: nothing is left to wait for, and the idle limit must close
    // the window.
    run = RunDemo(directory, {"WIN32_HOST_IDLE_MS=500"}, "stall");
    EXPECT_EQ(run.exitCode, 7) << run.err;
    EXPECT_NE(run.err.find("closing the active window"), std::string::npos) << run.err;
}

TEST_F(ScriptedProgram, DraggingTheCaptionMovesAndDraggingTheCornerResizes)
{
    struct DragCase {
        const char* name;
        int fromX, fromY, toX, toY;
        const char* expected;
    };
    // The window starts at (40, 30), 208 x 196 with a 200 x 150 client area.
    const DragCase cases[] = {
        {"caption", 120, 30 + 4 + 8, 170, 30 + 4 + 8 + 20, "moved to 90 50, client 200 x 150\n"},
        {"bottom-right corner", 40 + 207, 30 + 195, 40 + 207 + 40, 30 + 195 + 30, "moved to 40 30, client 240 x 180\n"},
        {"left edge below the minimum", 41, 120, 41 + 180, 120, "moved to 136 30, client 104 x 150\n"},
    };
    for (const DragCase& c : cases) {
        // The press comes a frame before the move, and the release is at the point moved to, so
        // the final position does not depend on which of the two is taken last.
        const std::string script = WriteScript(
            "frame 2 mouse-down left " + std::to_string(c.fromX) + " " + std::to_string(c.fromY) + "\n" +
            "frame 3 mouse-move " + std::to_string(c.toX) + " " + std::to_string(c.toY) + "\n" +
            "frame 3 mouse-up left " + std::to_string(c.toX) + " " + std::to_string(c.toY) + "\nframe 6 close\n");
        const RunResult run = RunDemo(directory, {"WIN32_HOST_SCRIPT=" + script});
        EXPECT_EQ(run.exitCode, 7) << c.name << "\n" << run.err;
        EXPECT_NE(run.out.find(c.expected), std::string::npos) << c.name << "\n" << run.out;
    }
}

}  // namespace
