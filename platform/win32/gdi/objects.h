// GDI objects behind the handles: bitmaps, brushes, pens, fonts, icons and DCs, and the
// handle table that checks every handle before use. Handles are never reused, so a
// deleted handle stays invalid.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gdi {

class FontFace;

enum class Kind : uint8_t { DC, Bitmap, Brush, Pen, Font, Icon };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Kind kind;
    bool stock = false;          // stock objects and shared system images are never freed
    int selections = 0;          // DCs that have it selected
    bool deletePending = false;  // deleted while selected: freed when the last DC lets go
    uintptr_t handle = 0;
};

// Every bitmap is held as 32-bit X8R8G8B8 pixels; a monochrome one holds only 0 and
// 0xFFFFFF and reports 1 bit per pixel.
struct Bitmap : Object {
    static constexpr Kind kKind = Kind::Bitmap;
    Bitmap() : Object(kKind) {}

    int width = 0;
    int height = 0;
    int bitsPerPixel = 32;  // 1 or 32
    bool dibSection = false;
    BITMAPINFOHEADER header{};  // DIB sections: the header they were made from
    uint32_t* top = nullptr;    // first pixel of the top row
    ptrdiff_t pitch = 0;        // pixels from one row to the next one down (negative for bottom-up DIBs)
    std::unique_ptr<uint32_t[]> storage;
    void* bits = nullptr;       // DIB sections: the caller's view of the storage

    uint32_t* Row(int y) const { return top + pitch * y; }
};

struct Brush : Object {
    static constexpr Kind kKind = Kind::Brush;
    Brush() : Object(kKind) {}
    bool hollow = false;
    bool dcBrush = false;  // DC_BRUSH: the DC's brush colour
    COLORREF color = 0;
};

struct Pen : Object {
    static constexpr Kind kKind = Kind::Pen;
    Pen() : Object(kKind) {}
    int style = PS_SOLID;
    int width = 1;
    bool dcPen = false;  // DC_PEN: the DC's pen colour
    COLORREF color = 0;
};

struct Font : Object {
    static constexpr Kind kKind = Kind::Font;
    Font() : Object(kKind) {}
    LOGFONTA logFont{};
    std::shared_ptr<FontFace> face;
    std::string family;  // of the file fontconfig chose
    std::string file;
};

struct Icon : Object {
    static constexpr Kind kKind = Kind::Icon;
    Icon() : Object(kKind) {}
    bool isIcon = true;
    DWORD hotX = 0;
    DWORD hotY = 0;
    std::unique_ptr<Bitmap> mask;   // monochrome; AND over XOR when there is no colour
    std::unique_ptr<Bitmap> color;  // may be null
};

// What SaveDC keeps; the objects in it hold a selection count so they stay alive.
struct SavedDC {
    Bitmap* bitmap;
    Brush* brush;
    Pen* pen;
    Font* font;
    COLORREF textColor, bkColor, dcBrushColor, dcPenColor;
    int bkMode;
    UINT textAlign;
    int mapMode;
    POINT position, viewportOrg;
    bool clipped;
    RECT clip;
};

struct DC : Object {
    static constexpr Kind kKind = Kind::DC;
    enum class Type { Memory, Window, Screen };
    explicit DC(Type t) : Object(kKind), type(t) {}
    ~DC() override;

    Type type;
    HWND hwnd = nullptr;
    bool clientArea = true;

    Bitmap* bitmap = nullptr;  // memory DCs
    Brush* brush = nullptr;
    Pen* pen = nullptr;
    Font* font = nullptr;

    COLORREF textColor = 0x000000;
    COLORREF bkColor = 0xFFFFFF;
    COLORREF dcBrushColor = 0xFFFFFF;
    COLORREF dcPenColor = 0x000000;
    int bkMode = OPAQUE;
    UINT textAlign = TA_LEFT | TA_TOP;
    int mapMode = MM_TEXT;
    POINT position{0, 0};
    POINT viewportOrg{0, 0};
    bool clipped = false;
    RECT clip{0, 0, 0, 0};  // device coordinates (before the viewport origin), when clipped
    std::vector<SavedDC> saved;
};

// Registers a new object and gives its handle; null when out of memory.
void* Register(std::unique_ptr<Object> object);
// The live object of a handle, or null (unknown, deleted or pending deletion).
Object* Find(const void* handle);
template <class T>
T* Find(const void* handle) {
    Object* o = Find(handle);
    return o && o->kind == T::kKind ? static_cast<T*>(o) : nullptr;
}
// Frees a registered object now (its handle becomes invalid).
void Destroy(Object* object);

// Selection bookkeeping: Release frees an object whose deletion was deferred.
void Retain(Object* object);
void Release(Object* object);

// Stock objects a new DC starts with.
Brush* DefaultBrush();
Pen* DefaultPen();
Font* DefaultFont();
Bitmap* DefaultBitmap();  // the 1 x 1 monochrome bitmap of a fresh memory DC

// A brush handle, or a system colour index + 1 used as one.
Brush* FindBrush(HBRUSH brush);

// Bitmap storage: allocates width x height pixels; false for bad or huge sizes.
bool Allocate(Bitmap& bitmap, int width, int height, int bitsPerPixel);

inline uint32_t ToPixel(COLORREF c) {
    return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
inline COLORREF ToColorRef(uint32_t p) {
    return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
}

}  // namespace gdi
