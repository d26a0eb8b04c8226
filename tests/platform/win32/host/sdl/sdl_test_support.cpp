/*
 * Runs a private Xvfb server and the program under test as child processes, and lets a test act on
 * and observe both from outside. The server's display number comes back through a pipe and becomes
 * the display string that shell commands, Xlib queries and the program use, so the server must be
 * started first. Each Xlib query opens its own short connection, so no X state is kept between
 * calls. The program's standard output comes through another pipe, is cut into lines and is
 * consumed in order. Waits for windows, output and exit are bounded by the shared patience, and
 * both children are ended on destruction.
 */
#include "sdl_test_support.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace sdltest {
namespace {

// Clamped at zero because poll takes a negative timeout as "wait for ever"; a deadline already
// past must make it return at once.
int MillisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

// Ends a child: politely, then for certain.
void EndChild(pid_t pid)
{
    // To kill, 0 means the caller's own process group and -1 every process it may signal, so an
    // unset pid must stop here.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    // Up to 100 checks 50 ms apart give the child about five seconds to end. The successful
    // waitpid also reaps it, leaving no zombie.
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Closes the display on every return path of a query. The pointer is null when the server cannot
// be reached, so callers test it before use.
struct Connection {
    explicit Connection(const std::string& display) : x(XOpenDisplay(display.c_str())) {}
    ~Connection()
    {
        if (x)
            XCloseDisplay(x);
    }
    Display* x;
};

// A viewable window named exactly `name` (raw bytes of WM_NAME, in whatever encoding).
unsigned long FindNamed(Display* x, Window window, const std::string& name)
{
    XTextProperty text{};
    if (XGetWMName(x, window, &text) && text.value) {
        const bool same = std::string(reinterpret_cast<const char*>(text.value), text.nitems) == name;
        XFree(text.value);
        XWindowAttributes attributes{};
        if (same && XGetWindowAttributes(x, window, &attributes) && attributes.map_state == IsViewable)
            return window;
    }
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, window, &root, &parent, &children, &count))
        return 0;
    unsigned long found = 0;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = FindNamed(x, children[i], name);
    if (children)
        XFree(children);
    return found;
}

}  // namespace

bool XvfbInstalled() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

XServer::~XServer() { Stop(); }

bool XServer::Start(int width, int height, std::string* error)
{
    int fds[2];
    if (pipe(fds) != 0) {
        *error = "no pipe";
        return false;
    }
    // The child inherits the pipe's write end under the same number, so that number can go on its
    // command line. A screen of 800 by 600 becomes "800x600x24", the last part being the colour
    // depth.
    const std::string fd = std::to_string(fds[1]);
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const char* argv[] = {"Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                          "-noreset", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int failed = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's copy closed, Xvfb holds the write end; if it dies early, read reports end
    // of file instead of the loop waiting out the deadline.
    close(fds[1]);
    if (failed) {
        close(fds[0]);
        // After a failed spawn the pid's value is unspecified, and Stop must not signal it.
        m_pid = -1;
        *error = "Xvfb did not start";
        return false;
    }
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    const Clock::time_point deadline = Clock::now() + kPatience;
    // The number may arrive in pieces, so only the newline shows that it is complete. "99\n" ends
    // up as the display ":99".
    while (number.find('\n') == std::string::npos && MillisecondsLeft(deadline) > 0) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, MillisecondsLeft(deadline)) <= 0)
            break;
        char buffer[32];
        const ssize_t n = read(fds[0], buffer, sizeof(buffer));
        if (n <= 0)
            break;
        number.append(buffer, size_t(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        *error = "Xvfb gave no display number";
        Stop();
        return false;
    }
    m_display.assign(1, ':').append(number, 0, number.find('\n'));
    return true;
}

// Resetting the pid makes a second call harmless, as when a test stops the server and the
// destructor follows.
void XServer::Stop()
{
    EndChild(m_pid);
    m_pid = -1;
}

// In a pipeline the DISPLAY prefix reaches the first command only, and the exit status is that of
// the last. Output is appended to the caller's string, not replaced. The result is -1 if the shell
// could not be started or did not exit normally.
int XServer::Run(const std::string& command, std::string* output) const
{
    const std::string line = "DISPLAY=" + m_display + " " + command + " 2>/dev/null";
    FILE* pipe = popen(line.c_str(), "r");
    if (!pipe)
        return -1;
    char buffer[256];
    // Output is drained even when the caller does not want it, so the command cannot block on a
    // full pipe.
    while (std::fgets(buffer, sizeof(buffer), pipe))
        if (output)
            output->append(buffer);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Tries at least once and then every 100 ms, because a window may be created and mapped well after
// the key press that asks for it. 0, which is no valid window, means it never appeared.
unsigned long XServer::FindWindow(const std::string& name) const
{
    const Clock::time_point deadline = Clock::now() + kPatience;
    do {
        Connection connection(m_display);
        if (connection.x)
            if (const unsigned long found = FindNamed(connection.x, DefaultRootWindow(connection.x), name))
                return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (Clock::now() < deadline);
    return 0;
}

// The property is a width, a height and then one item per pixel, so a 16 x 16 icon gives 2 + 256
// entries. An absent property gives an empty vector. The length limit counts 32-bit units.
std::vector<unsigned long> XServer::WindowIcon(unsigned long window) const
{
    std::vector<unsigned long> icon;
    Connection connection(m_display);
    if (!connection.x)
        return icon;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom property = XInternAtom(connection.x, "_NET_WM_ICON", False);
    if (XGetWindowProperty(connection.x, window, property, 0, 1L << 20, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 32) {
        // Xlib hands 32-bit items over as longs.
        const unsigned long* items = reinterpret_cast<const unsigned long*>(data);
        icon.assign(items, items + count);
    }
    if (data)
        XFree(data);
    return icon;
}

// Reads the root window, so the result is what the screen shows there, whichever window is in
// front. The point must lie on the screen. Masking to 24 bits keeps every colour non-negative,
// which leaves -1 free for failure.
long XServer::PixelAt(int x, int y) const
{
    Connection connection(m_display);
    if (!connection.x)
        return -1;
    XImage* image = XGetImage(connection.x, DefaultRootWindow(connection.x), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return -1;
    const long pixel = long(XGetPixel(image, 0, 0) & 0xFFFFFF);
    XDestroyImage(image);
    return pixel;
}

bool XServer::WindowSize(unsigned long window, int* width, int* height) const
{
    Connection connection(m_display);
    XWindowAttributes attributes{};
    if (!connection.x || !XGetWindowAttributes(connection.x, Window(window), &attributes))
        return false;
    *width = attributes.width;
    *height = attributes.height;
    return true;
}

// Sends the message a window manager sends for the close box. With an empty event mask it goes to
// the client that created the window. True means the event was sent, not that the program has
// acted on it.
bool XServer::RequestClose(unsigned long window) const
{
    Connection connection(m_display);
    if (!connection.x)
        return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = Window(window);
    event.xclient.message_type = XInternAtom(connection.x, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(connection.x, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(connection.x, Window(window), False, NoEventMask, &event) != 0;
    // The round trip makes the server process the event before the connection closes.
    XSync(connection.x, False);
    return sent;
}

// Meant for diagnosis: the command's result is dropped, so a missing import tool does not fail a
// test.
void XServer::SaveScreen(const std::string& path) const { Run("import -window root '" + path + "'"); }

Program::~Program()
{
    // The child ends before the pipe closes, so its last output still has a reader.
    EndChild(m_pid);
    if (m_output >= 0)
        close(m_output);
}

bool Program::Start(const std::string& path, const std::string& display, std::string* error)
{
    int fds[2];
    if (pipe(fds) != 0) {
        *error = "no pipe";
        return false;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        *error = "no fork";
        return false;
    }
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        setenv("DISPLAY", display.c_str(), 1);
        setenv("WIN32_HOST", "sdl", 1);
        // execl returns only on failure. _exit then skips the exit handlers and stdio buffers
        // copied from the test process. Start has already succeeded by then, so the caller sees it
        // as end of output and exit code 127.
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // Without this the parent would itself hold a write end, and read would never report the
    // program's end.
    close(fds[1]);
    m_pid = pid;
    m_output = fds[0];
    return true;
}

// False means timeout, end of output or a read error; true means bytes came, perhaps without a
// whole line. After "key 65\nke", "key 65" is queued and "ke" waits in m_pending for the rest.
bool Program::ReadSome(Clock::time_point deadline)
{
    pollfd p{m_output, POLLIN, 0};
    if (poll(&p, 1, MillisecondsLeft(deadline)) <= 0)
        return false;
    char buffer[512];
    const ssize_t n = read(m_output, buffer, sizeof(buffer));
    if (n <= 0)
        return false;
    m_pending.append(buffer, size_t(n));
    for (size_t end; (end = m_pending.find('\n')) != std::string::npos;) {
        m_lines.push_back(m_pending.substr(0, end));
        m_pending.erase(0, end + 1);
    }
    return true;
}

// Lines are consumed as they are passed, matching or not, so a test must ask in the order the
// program prints. Waiting for "char " skips an earlier "key 65" for good. One deadline covers the
// whole wait, and an empty string means no match came.
std::string Program::WaitForLine(const std::string& prefix)
{
    const Clock::time_point deadline = Clock::now() + kPatience;
    for (;;) {
        while (m_next < m_lines.size()) {
            const std::string& line = m_lines[m_next++];
            if (line.compare(0, prefix.size(), prefix) == 0)
                return line;
        }
        if (m_output < 0 || !ReadSome(deadline))
            return "";
    }
}

int Program::WaitForExit()
{
    const Clock::time_point deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // The pid is reaped and may be reused by the system, so the destructor must not signal
            // it.
            m_pid = -1;
            // A death by signal is reported as a shell does: SIGPIPE, 13, gives 141. The -1 below
            // means still running, and the destructor then ends the child.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

}  // namespace sdltest
