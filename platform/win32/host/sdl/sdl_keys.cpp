// SDL keys to the platform's virtual-key codes. Letters and digits by the key's symbol
// (what the layout prints on the key), everything else by its position on the keyboard.
#include "sdl_host.h"

namespace win32::host::sdl {
namespace {

// One row of the position table. Several rows may share a virtual key, as both Shift keys do, but
// the lookup stops at the first matching scancode, so a second row for the same scancode would
// have no effect.
struct ScancodeKey {
    SDL_Scancode scancode;
    UINT vk;
};

constexpr ScancodeKey kByPosition[] = {
    {SDL_SCANCODE_RETURN, VK_RETURN},       {SDL_SCANCODE_KP_ENTER, VK_RETURN},
    {SDL_SCANCODE_ESCAPE, VK_ESCAPE},       {SDL_SCANCODE_BACKSPACE, VK_BACK},
    {SDL_SCANCODE_TAB, VK_TAB},             {SDL_SCANCODE_SPACE, VK_SPACE},
    {SDL_SCANCODE_LEFT, VK_LEFT},           {SDL_SCANCODE_RIGHT, VK_RIGHT},
    {SDL_SCANCODE_UP, VK_UP},               {SDL_SCANCODE_DOWN, VK_DOWN},
    {SDL_SCANCODE_PAGEUP, VK_PRIOR},        {SDL_SCANCODE_PAGEDOWN, VK_NEXT},
    {SDL_SCANCODE_HOME, VK_HOME},           {SDL_SCANCODE_END, VK_END},
    {SDL_SCANCODE_INSERT, VK_INSERT},       {SDL_SCANCODE_DELETE, VK_DELETE},
    {SDL_SCANCODE_PAUSE, VK_PAUSE},         {SDL_SCANCODE_PRINTSCREEN, VK_SNAPSHOT},
    {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL},    {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK},
    {SDL_SCANCODE_SCROLLLOCK, VK_SCROLL},   {SDL_SCANCODE_APPLICATION, VK_APPS},
    // The home platform reports the generic modifier in WM_KEYDOWN, not the sided one.
    {SDL_SCANCODE_LSHIFT, VK_SHIFT},        {SDL_SCANCODE_RSHIFT, VK_SHIFT},
    {SDL_SCANCODE_LCTRL, VK_CONTROL},       {SDL_SCANCODE_RCTRL, VK_CONTROL},
    {SDL_SCANCODE_LALT, VK_MENU},           {SDL_SCANCODE_RALT, VK_MENU},
    {SDL_SCANCODE_LGUI, VK_LWIN},           {SDL_SCANCODE_RGUI, VK_RWIN},
    {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY}, {SDL_SCANCODE_KP_PLUS, VK_ADD},
    {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT},   {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL},
    {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
    {SDL_SCANCODE_SEMICOLON, VK_OEM_1},     {SDL_SCANCODE_EQUALS, VK_OEM_PLUS},
    {SDL_SCANCODE_COMMA, VK_OEM_COMMA},     {SDL_SCANCODE_MINUS, VK_OEM_MINUS},
    {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD},   {SDL_SCANCODE_SLASH, VK_OEM_2},
    {SDL_SCANCODE_GRAVE, VK_OEM_3},         {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4},
    {SDL_SCANCODE_BACKSLASH, VK_OEM_5},     {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6},
    {SDL_SCANCODE_APOSTROPHE, VK_OEM_7},
};

}  // namespace

// The symbol is tried before the position, so a letter follows the layout: on a French keyboard
// the key where a US one has Q carries SDLK_a and gives 'A'. Swapping the two steps would report
// 'Q' for it.
UINT VirtualKeyOf(const SDL_Keysym& key)
{
    // SDL's letter symbols are lower-case ASCII while the virtual keys are the upper-case codes,
    // so SDLK_c becomes 'A' + 2 = 'C'.
    if (key.sym >= SDLK_a && key.sym <= SDLK_z)
        return UINT('A' + (key.sym - SDLK_a));
    if (key.sym >= SDLK_0 && key.sym <= SDLK_9)
        return UINT('0' + (key.sym - SDLK_0));
    const SDL_Scancode code = key.scancode;
    // F1 to F12 and F13 to F24 are two separate runs among SDL's scancodes, so one range with one
    // offset cannot cover them.
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
        return VK_F1 + UINT(code - SDL_SCANCODE_F1);
    if (code >= SDL_SCANCODE_F13 && code <= SDL_SCANCODE_F24)
        return VK_F13 + UINT(code - SDL_SCANCODE_F13);
    // SDL places keypad 0 after keypad 9, whereas VK_NUMPAD0 comes before VK_NUMPAD1; hence zero
    // has its own test.
    if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9)
        return VK_NUMPAD1 + UINT(code - SDL_SCANCODE_KP_1);
    if (code == SDL_SCANCODE_KP_0)
        return VK_NUMPAD0;
    // Layouts whose letter keys print something else still have letters where a US one does.
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        return UINT('A' + (code - SDL_SCANCODE_A));
    // Reached when the digit row prints something else unshifted, as the French '&' key, which
    // gives '1' here. Zero again follows nine in SDL's order and is handled apart.
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
        return UINT('1' + (code - SDL_SCANCODE_1));
    if (code == SDL_SCANCODE_0)
        return UINT('0');
    for (const ScancodeKey& entry : kByPosition)
        if (entry.scancode == code)
            return entry.vk;
    return 0;
}

// Writes no terminator; the caller goes by the count. Null text gives 0, and characters beyond the
// capacity are dropped. "aé" is the bytes 61 C3 A9: the first is skipped, the other two become the
// single byte E9, and 1 is returned.
int NonAsciiCharacters(const char* utf8, char* out, int capacity)
{
    int count = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8);
    while (p && *p && count < capacity) {
        uint32_t codepoint = 0;
        int extra = 0;
        if (*p < 0x80) {
            ++p;  // ASCII comes from TranslateMessage
            continue;
        }
        // The lead byte's high bits tell how many continuation bytes follow, and its low bits
        // start the code point: C3 leaves 3 with one byte to come.
        if ((*p & 0xE0) == 0xC0) { codepoint = *p & 0x1F; extra = 1; }
        else if ((*p & 0xF0) == 0xE0) { codepoint = *p & 0x0F; extra = 2; }
        else if ((*p & 0xF8) == 0xF0) { codepoint = *p & 0x07; extra = 3; }
        else { ++p; continue; }  // a stray continuation byte
        ++p;
        bool valid = true;
        for (int i = 0; i < extra; ++i, ++p) {
            // The string's terminator fails this test too, so a sequence cut short never reads
            // past the end. The pointer stays on the offending byte, which the outer loop then
            // examines as a new start.
            if ((*p & 0xC0) != 0x80) { valid = false; break; }
            // Each continuation byte adds six bits: 3 shifted left by six, joined with 0x29 from
            // A9, makes 0xE9.
            codepoint = (codepoint << 6) | (*p & 0x3F);
        }
        if (!valid)
            continue;
        // Latin-1 equals the first 256 code points, so those fit a byte unchanged; the euro sign,
        // 0x20AC, becomes '?'.
        out[count++] = codepoint < 0x100 ? char(codepoint) : '?';
    }
    return count;
}

}  // namespace win32::host::sdl
