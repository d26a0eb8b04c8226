// The user's keys among SDL's on X11: SDL's releases and presses around a focus move are
// not passed on, releases SDL swallows are, auto-repeat stays presses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/sdl/sdl_user_keys.h"

namespace {

using win32::host::sdl::UserKeys;

constexpr unsigned kAltCode = 64, kFCode = 41, kUpCode = 111;

// One queued event: an X key event, another X event, or an SDL key event.
struct Event {
    enum Kind { XPress, XRelease, XOther, SdlDown, SdlUp, Flush } kind;
    unsigned value = 0;      // X key code, or virtual key
    unsigned long time = 0;  // X time of a key event
};

std::string Feed(const std::vector<Event>& events)
{
    std::string delivered;
    UserKeys keys([&](UINT vk, bool down) {
        delivered += (down ? "+" : "-") + std::to_string(vk) + " ";
    });
    for (const Event& e : events) {
        switch (e.kind) {
        case Event::XPress: keys.XKey(e.value, true, e.time); break;
        case Event::XRelease: keys.XKey(e.value, false, e.time); break;
        case Event::XOther: keys.XOther(); break;
        case Event::SdlDown: keys.SdlKey(e.value, true); break;
        case Event::SdlUp: keys.SdlKey(e.value, false); break;
        case Event::Flush: keys.Flush(); break;
        }
    }
    keys.Flush();
    return delivered;
}

TEST(SdlUserKeys, OnlyKeysThatXReportedReachTheProgram)
{
    using E = Event;
    const std::string altF = "+18 +70 -70 -18 ";
    struct Case {
        const char* name;
        std::vector<Event> events;
        std::string delivered;
    };
    const Case cases[] = {
        // The order SDL queued them in a run whose menu closed again: Alt+F opens a popup,
        // SDL focuses it, the host hands the focus back, and Alt comes up after all that.
        {"Alt+F, the popup taking the focus and giving it back",
         {{E::XPress, kAltCode, 10}, {E::SdlDown, VK_MENU}, {E::XPress, kFCode, 20}, {E::SdlDown, 'F'},
          {E::XOther}, {E::SdlUp, 'F'}, {E::SdlUp, VK_MENU},  // focus out of the main window
          {E::XOther}, {E::SdlDown, VK_MENU},                  // into the popup
          {E::XOther}, {E::SdlUp, VK_MENU},                    // out of it
          {E::XOther}, {E::SdlDown, VK_MENU},                  // back into the main window
          {E::XRelease, kFCode, 30},                           // swallowed: SDL released F itself
          {E::XOther}, {E::XRelease, kAltCode, 40}, {E::SdlUp, VK_MENU}},
         altF},
        {"the same with both keys up before the focus moves back",
         {{E::XPress, kAltCode, 10}, {E::SdlDown, VK_MENU}, {E::XPress, kFCode, 20}, {E::SdlDown, 'F'},
          {E::XOther}, {E::SdlUp, 'F'}, {E::SdlUp, VK_MENU}, {E::XOther}, {E::SdlDown, VK_MENU},
          {E::XRelease, kFCode, 30}, {E::XRelease, kAltCode, 40}, {E::SdlUp, VK_MENU}, {E::XOther}, {E::XOther}},
         altF},
        {"a swallowed release last in the queue", {{E::XPress, kUpCode, 1}, {E::SdlDown, VK_UP}, {E::XOther},
                                                    {E::SdlUp, VK_UP}, {E::XRelease, kUpCode, 2}, {E::Flush}},
         "+38 -38 "},
        {"auto-repeat as presses", {{E::XPress, kUpCode, 1}, {E::SdlDown, VK_UP}, {E::XPress, kUpCode, 2},
                                    {E::SdlDown, VK_UP}, {E::XRelease, kUpCode, 3}, {E::SdlUp, VK_UP}},
         "+38 +38 -38 "},
        {"auto-repeat as release and press at one time", {{E::XPress, kUpCode, 1}, {E::SdlDown, VK_UP},
                                                          {E::XRelease, kUpCode, 2}, {E::XPress, kUpCode, 2},
                                                          {E::SdlDown, VK_UP}, {E::XRelease, kUpCode, 3},
                                                          {E::SdlUp, VK_UP}},
         "+38 +38 -38 "},
        {"a key without a virtual key", {{E::XPress, 200, 1}, {E::SdlDown, 0}, {E::XRelease, 200, 2}, {E::SdlUp, 0}},
         ""},
        {"SDL's key events with no X key event before them",
         {{E::SdlDown, VK_MENU}, {E::XOther}, {E::SdlUp, VK_MENU}, {E::SdlDown, 'A'}}, ""},
        {"one X key event makes one key", {{E::XPress, kFCode, 1}, {E::SdlDown, 'F'}, {E::SdlDown, 'F'}}, "+70 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Feed(c.events), c.delivered) << c.name;
}

}  // namespace
