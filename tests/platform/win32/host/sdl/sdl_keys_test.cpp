// SDL keys and text to the platform's virtual keys and characters, with layouts other
// than the US one and malformed text.
#include <gtest/gtest.h>

#include <string>

#include "host/sdl/sdl_host.h"

namespace {

using win32::host::sdl::NonAsciiCharacters;
using win32::host::sdl::VirtualKeyOf;

// Value-initialising the struct zeroes the modifier state, so a case depends only on the position
// (scancode) and the layout's symbol (sym).
SDL_Keysym Key(SDL_Scancode scancode, SDL_Keycode sym)
{
    SDL_Keysym key{};
    key.scancode = scancode;
    key.sym = sym;
    return key;
}

// Each row pairs a key's position with the symbol its layout gives it. A basic Latin letter
// decides by symbol: position A with symbol q gives 'Q'. A symbol such as 0xE9 or 0x0430 has no
// such letter, so the position decides, giving '2' and 'F'. Right-hand modifiers give the same
// general code as left-hand ones, and a key without a counterpart gives 0.
TEST(SdlKeys, VirtualKeysFollowTheLayoutForLettersAndThePositionOtherwise)
{
    struct Case {
        const char* what;
        SDL_Keysym key;
        UINT vk;
    };
    const Case cases[] = {
        {"US a", Key(SDL_SCANCODE_A, SDLK_a), 'A'},
        {"French q on the US a key", Key(SDL_SCANCODE_A, SDLK_q), 'Q'},
        {"German z on the US y key", Key(SDL_SCANCODE_Y, SDLK_z), 'Z'},
        {"French e-acute on the 2 key", Key(SDL_SCANCODE_2, 0xE9), '2'},
        {"Cyrillic letter on the f key", Key(SDL_SCANCODE_F, 0x0430), 'F'},
        {"digit 0", Key(SDL_SCANCODE_0, SDLK_0), '0'},
        {"F1", Key(SDL_SCANCODE_F1, SDLK_F1), VK_F1},
        {"F12", Key(SDL_SCANCODE_F12, SDLK_F12), VK_F12},
        {"keypad 0", Key(SDL_SCANCODE_KP_0, SDLK_KP_0), VK_NUMPAD0},
        {"keypad 9", Key(SDL_SCANCODE_KP_9, SDLK_KP_9), VK_NUMPAD9},
        {"keypad Enter", Key(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER), VK_RETURN},
        {"right Alt", Key(SDL_SCANCODE_RALT, SDLK_RALT), VK_MENU},
        {"right Control", Key(SDL_SCANCODE_RCTRL, SDLK_RCTRL), VK_CONTROL},
        {"left Shift", Key(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT), VK_SHIFT},
        {"Page Down", Key(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN), VK_NEXT},
        {"Down", Key(SDL_SCANCODE_DOWN, SDLK_DOWN), VK_DOWN},
        {"Escape", Key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE), VK_ESCAPE},
        {"grave", Key(SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE), VK_OEM_3},
        {"unmapped media key", Key(SDL_SCANCODE_AUDIONEXT, SDLK_AUDIONEXT), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VirtualKeyOf(c.key), c.vk) << c.what;
}

// Expected text holds one Latin-1 byte per character: C3 A9 carries the bits 00011 and 101001,
// which make E9. A well-formed character beyond Latin-1 gives a single '?', however many bytes it
// takes, while malformed bytes give nothing.
TEST(SdlKeys, OnlyNonAsciiTextBecomesCharacters)
{
    struct Case {
        const char* what;
        const char* utf8;
        std::string expected;
    };
    const Case cases[] = {
        {"ASCII comes from the key events", "abc", ""},
        {"Latin-1 letters", "\xC3\xA9\xC3\xBC", "\xE9\xFC"},
        {"mixed", "a\xC3\xA9z", "\xE9"},
        {"outside Latin-1", "\xE2\x82\xAC", "?"},
        {"four-byte sequence", "\xF0\x9F\x98\x80", "?"},
        {"stray continuation byte", "\x80", ""},
        {"truncated sequence", "\xC3", ""},
    };
    for (const Case& c : cases) {
        char out[32];
        const int count = NonAsciiCharacters(c.utf8, out, int(sizeof(out)));
        // The string is built from the returned count, so the check does not rely on a terminator
        // in the buffer.
        EXPECT_EQ(std::string(out, size_t(count)), c.expected) << c.what;
    }
    // Two characters are offered to a one-byte buffer: one is stored and counted, the other
    // dropped. Null text counts as empty.
    char one[1];
    EXPECT_EQ(NonAsciiCharacters("\xC3\xA9\xC3\xA9", one, 1), 1) << "capacity is respected";
    EXPECT_EQ(NonAsciiCharacters(nullptr, one, 1), 0);
}

}  // namespace
