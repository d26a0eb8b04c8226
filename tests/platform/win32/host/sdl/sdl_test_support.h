// A private X server (Xvfb) for a test, a program started on it whose standard output is
// read line by line, and the X facts the tests check (pixels, window geometry).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace sdltest {

using Clock = std::chrono::steady_clock;
// Waits are long on purpose: a loaded two-core machine may take seconds to map a window.
constexpr std::chrono::seconds kPatience{40};

bool XvfbInstalled();

class XServer {
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Starts Xvfb on a display number it picks itself; false with a reason on failure.
    bool Start(int width, int height, std::string* error);
    void Stop();
    const std::string& Display() const { return m_display; }

    // Runs a shell command with DISPLAY set to this server; its exit status and output.
    int Run(const std::string& command, std::string* output = nullptr) const;
    // The first X window whose name is exactly `name` once it is mapped, or 0.
    unsigned long FindWindow(const std::string& name) const;
    // Colour 0xRRGGBB of a root-window pixel, or -1 if the server cannot be read.
    long PixelAt(int x, int y) const;
    // Size of an X window's inside (what SDL draws), false if unknown.
    bool WindowSize(unsigned long window, int* width, int* height) const;
    // Asks a window to close the way a window manager's close box does (WM_DELETE_WINDOW).
    bool RequestClose(unsigned long window) const;
    // The window's _NET_WM_ICON: width, height, then 0xAARRGGBB pixels; empty if it has none.
    std::vector<unsigned long> WindowIcon(unsigned long window) const;
    // Saves the whole screen as PNG (for a person looking at a failure).
    void SaveScreen(const std::string& path) const;

private:
    pid_t m_pid = -1;
    std::string m_display;
};

class Program {
public:
    ~Program();
    // Starts `path` with WIN32_HOST=sdl on `display`.
    bool Start(const std::string& path, const std::string& display, std::string* error);
    // Waits until a line starting with `prefix` arrives (lines before it are skipped);
    // returns it, or "" after kPatience or when the program ends.
    std::string WaitForLine(const std::string& prefix);
    // Waits for the program to end; its exit status, or -1 if it did not end in time.
    int WaitForExit();
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    bool ReadSome(Clock::time_point deadline);
    pid_t m_pid = -1;
    int m_output = -1;
    std::string m_pending;
    std::vector<std::string> m_lines;
    size_t m_next = 0;
};

}  // namespace sdltest
