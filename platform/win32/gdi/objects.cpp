/*
 * Owns the GDI objects in one table and hands out ascending numbers as handles, so the entry
 * points go through Find, which turns a handle back into an object, or null. Selecting an object
 * into a DC raises its selection count and deselecting lowers it; deletion of a selected object
 * waits until that count reaches zero. Stock objects live in the same table but are made on first
 * request, cached by id, and skipped by Destroy. Creation code fills in an object completely
 * before Register takes ownership, and after that other code holds plain pointers that do not own
 * it.
 */
#include "objects.h"

#include <cstring>
#include <new>
#include <unordered_map>

#include "fonts.h"
#include "report.h"

namespace gdi {
namespace {

// Real handles start far above the system colour indices that FillRect also accepts.
constexpr uintptr_t kFirstHandle = 0x10000;
// Largest bitmap we allocate: 64 M pixels (256 MiB), at most 32767 on a side.
constexpr int64_t kMaxPixels = int64_t{1} << 26;
// A side limit alone is not enough: 32767 x 2048 is 67,106,816 pixels and passes kMaxPixels, while
// 32767 x 2049 is 67,139,583 and is refused.
constexpr int kMaxSide = 32767;

struct Table {
    std::unordered_map<uintptr_t, std::unique_ptr<Object>> objects;
    // Only ever counts up, which is what keeps an old handle from naming a newer object.
    uintptr_t next = kFirstHandle;
};

Table& TheTable() {
    static Table* s_table = new Table;  // never destroyed: DCs may be freed during exit
    return *s_table;
}

// Indexed by stock id and filled by Stock on demand. The pointers do not own anything; the table
// does, and they stay valid because Destroy ignores stock objects.
Object* s_stock[DC_PEN + 1] = {};

template <class T>
T* RegisterStock(std::unique_ptr<T> object) {
    // MakeFont's result is passed in unchecked, so a null object has to be turned away here.
    if (!object) return nullptr;
    object->stock = true;
    // The raw pointer must be taken before the move, which leaves the unique_ptr empty.
    T* raw = object.get();
    return Register(std::move(object)) ? raw : nullptr;
}

// A dcBrush carries no colour of its own: BrushPixel reads the DC's brush colour at drawing time,
// so one shared object serves all DCs.
Brush* MakeStockBrush(COLORREF color, bool hollow, bool dcBrush) {
    auto brush = std::make_unique<Brush>();
    brush->color = color;
    brush->hollow = hollow;
    brush->dcBrush = dcBrush;
    return RegisterStock(std::move(brush));
}

Pen* MakeStockPen(COLORREF color, int style, bool dcPen) {
    auto pen = std::make_unique<Pen>();
    pen->color = color;
    pen->style = style;
    pen->dcPen = dcPen;
    return RegisterStock(std::move(pen));
}

Font* MakeStockFont(const char* face, LONG height, LONG weight, BYTE pitchAndFamily) {
    LOGFONTA lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfPitchAndFamily = pitchAndFamily;
    // The structure starts zeroed and at most LF_FACESIZE - 1 characters are copied, so the name
    // stays terminated even when it is cut short.
    std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return RegisterStock(MakeFont(lf));
}

Object* MakeStock(int id) {
    switch (id) {
    case WHITE_BRUSH: return MakeStockBrush(RGB(255, 255, 255), false, false);
    case LTGRAY_BRUSH: return MakeStockBrush(RGB(192, 192, 192), false, false);
    case GRAY_BRUSH: return MakeStockBrush(RGB(128, 128, 128), false, false);
    case DKGRAY_BRUSH: return MakeStockBrush(RGB(64, 64, 64), false, false);
    case BLACK_BRUSH: return MakeStockBrush(RGB(0, 0, 0), false, false);
    case NULL_BRUSH: return MakeStockBrush(0, true, false);
    case DC_BRUSH: return MakeStockBrush(0, false, true);
    case WHITE_PEN: return MakeStockPen(RGB(255, 255, 255), PS_SOLID, false);
    case BLACK_PEN: return MakeStockPen(RGB(0, 0, 0), PS_SOLID, false);
    case NULL_PEN: return MakeStockPen(0, PS_NULL, false);
    case DC_PEN: return MakeStockPen(0, PS_SOLID, true);
    case SYSTEM_FONT: return MakeStockFont("MS Sans Serif", 16, FW_BOLD, VARIABLE_PITCH | FF_SWISS);
    case DEVICE_DEFAULT_FONT: return MakeStockFont("MS Sans Serif", 16, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
    case ANSI_VAR_FONT: return MakeStockFont("MS Sans Serif", 13, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
    // A negative height asks for a character height, the positive ones above for a cell height.
    case DEFAULT_GUI_FONT: return MakeStockFont("MS Shell Dlg", -11, FW_NORMAL, VARIABLE_PITCH | FF_SWISS);
    // The three fixed ids share a description but not an object, since Stock caches each id
    // separately and each gets its own handle.
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT: return MakeStockFont("Courier New", 13, FW_NORMAL, FIXED_PITCH | FF_MODERN);
    default: return nullptr;
    }
}

Object* Stock(int id) {
    if (id < 0 || id > DC_PEN) return nullptr;
    // An id without a case in MakeStock leaves its slot null, so it is tried again on the next
    // call and gives null again.
    if (!s_stock[id]) s_stock[id] = MakeStock(id);
    return s_stock[id];
}

template <class T>
HGDIOBJ Swap(T*& slot, T* replacement) {
    // The order matters: the old handle is read before Release, which may free the old object, and
    // the replacement is retained first so that reselecting the same object never drops its count
    // to zero.
    T* previous = slot;
    HGDIOBJ previousHandle = previous ? reinterpret_cast<HGDIOBJ>(previous->handle) : nullptr;
    if (replacement) Retain(replacement);
    slot = replacement;
    if (previous) Release(previous);
    return previousHandle;
}

}  // namespace

// Gives back each count this DC holds, those of its saved states as well as its current
// selections. An object deleted while selected here is freed at this point if no other DC still
// holds it.
DC::~DC() {
    for (SavedDC& s : saved)
        for (Object* o : {static_cast<Object*>(s.bitmap), static_cast<Object*>(s.brush), static_cast<Object*>(s.pen),
                          static_cast<Object*>(s.font)})
            if (o) Release(o);
    Swap(bitmap, static_cast<Bitmap*>(nullptr));
    Swap(brush, static_cast<Brush*>(nullptr));
    Swap(pen, static_cast<Pen*>(nullptr));
    Swap(font, static_cast<Font*>(nullptr));
}

void* Register(std::unique_ptr<Object> object) {
    Table& t = TheTable();
    // The object must know its own handle, because Destroy looks it up by that and Swap returns
    // it.
    uintptr_t handle = t.next++;
    object->handle = handle;
    t.objects.emplace(handle, std::move(object));
    return reinterpret_cast<void*>(handle);
}

Object* Find(const void* handle) {
    Table& t = TheTable();
    auto it = t.objects.find(reinterpret_cast<uintptr_t>(handle));
    // An object waiting for deletion is still in the table but is reported as missing, so a second
    // DeleteObject on it fails and it cannot be selected again.
    if (it == t.objects.end() || it->second->deletePending) return nullptr;
    return it->second.get();
}

// Frees at once without looking at the selection count; DeleteObject checks that count before
// calling. Null and stock objects are left alone.
void Destroy(Object* object) {
    if (!object || object->stock) return;
    Table& t = TheTable();
    auto it = t.objects.find(object->handle);
    if (it == t.objects.end()) return;
    // Destroying a DC releases its selections, which may free more objects: take it out
    // of the table first.
    std::unique_ptr<Object> doomed = std::move(it->second);
    t.objects.erase(it);
}

void Retain(Object* object) { ++object->selections; }

// Pairs with one earlier Retain. The object may be gone on return, so callers must not touch it
// afterwards.
void Release(Object* object) {
    if (--object->selections <= 0 && object->deletePending) Destroy(object);
}

Brush* DefaultBrush() { return static_cast<Brush*>(Stock(WHITE_BRUSH)); }
Pen* DefaultPen() { return static_cast<Pen*>(Stock(BLACK_PEN)); }
Font* DefaultFont() { return static_cast<Font*>(Stock(SYSTEM_FONT)); }

Bitmap* DefaultBitmap() {
    // Built once, on the first call. Memory DCs can share it because SelectObject exempts stock
    // bitmaps from its one-DC rule.
    static Bitmap* s_bitmap = [] {
        auto bitmap = std::make_unique<Bitmap>();
        if (!Allocate(*bitmap, 1, 1, 1)) return static_cast<Bitmap*>(nullptr);
        // Allocate gives black pixels, so the single pixel is set to white here.
        bitmap->top[0] = 0xFFFFFF;
        return RegisterStock(std::move(bitmap));
    }();
    return s_bitmap;
}

Brush* FindBrush(HBRUSH brush) {
    uintptr_t value = reinterpret_cast<uintptr_t>(brush);
    // Index + 1 keeps 0 free to mean no brush: COLOR_WINDOW is 5, so the value 6 becomes
    // GetSysColorBrush(5). Real handles start at kFirstHandle, so the two ranges cannot overlap.
    if (value >= 1 && value <= COLOR_MENUBAR + 1)
        return Find<Brush>(GetSysColorBrush(static_cast<int>(value) - 1));
    return Find<Brush>(brush);
}

bool Allocate(Bitmap& bitmap, int width, int height, int bitsPerPixel) {
    // The product is taken in 64 bits so that it cannot overflow before it is compared.
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide || int64_t{width} * height > kMaxPixels)
        return false;
    // The trailing parentheses zero the pixels, so a new bitmap is black; nothrow turns lack of
    // memory into a false return.
    bitmap.storage.reset(new (std::nothrow) uint32_t[size_t(width) * size_t(height)]());
    if (!bitmap.storage) return false;
    bitmap.width = width;
    bitmap.height = height;
    bitmap.bitsPerPixel = bitsPerPixel;
    bitmap.top = bitmap.storage.get();
    // Rows are stored top-down without padding, so the pitch in pixels equals the width.
    bitmap.pitch = width;
    return true;
}

}  // namespace gdi

using namespace gdi;

HGDIOBJ WINAPI GetStockObject(int object) {
    if (object == DEFAULT_PALETTE) {
        ReportUnsupported("GetStockObject(DEFAULT_PALETTE): no palettes");
        return nullptr;
    }
    Object* o = Stock(object);
    return o ? reinterpret_cast<HGDIOBJ>(o->handle) : nullptr;
}

// Returns the handle of the object that was replaced, for the caller to select back later. Null
// means nothing changed or the slot was empty before.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ object) {
    DC* dc = Find<DC>(hdc);
    Object* o = Find(object);
    if (!dc || !o) return nullptr;
    switch (o->kind) {
    case Kind::Brush: return Swap(dc->brush, static_cast<Brush*>(o));
    case Kind::Pen: return Swap(dc->pen, static_cast<Pen*>(o));
    case Kind::Font: return Swap(dc->font, static_cast<Font*>(o));
    case Kind::Bitmap: {
        auto* bitmap = static_cast<Bitmap*>(o);
        if (dc->type != DC::Type::Memory) return nullptr;
        // Has to come before the count test below, which would otherwise refuse a bitmap because
        // of this DC's own selection.
        if (bitmap == dc->bitmap) return object;
        // One memory DC at a time may hold a bitmap (the stock one excepted).
        if (bitmap->selections > 0 && !bitmap->stock) return nullptr;
        return Swap(dc->bitmap, bitmap);
    }
    default: return nullptr;
    }
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
    Object* o = Find(object);
    // DCs and icons share the table but are not deleted through this call.
    if (!o || o->kind == Kind::DC || o->kind == Kind::Icon) return FALSE;
    // Reports success although nothing is freed, so callers may delete stock objects without harm.
    if (o->stock) return TRUE;
    if (o->selections > 0) {
        o->deletePending = true;  // freed when deselected; the handle is dead already
        return TRUE;
    }
    Destroy(o);
    return TRUE;
}

DWORD WINAPI GetObjectType(HGDIOBJ object) {
    Object* o = Find(object);
    if (!o) return 0;
    switch (o->kind) {
    case Kind::Pen: return OBJ_PEN;
    case Kind::Brush: return OBJ_BRUSH;
    case Kind::Font: return OBJ_FONT;
    case Kind::Bitmap: return OBJ_BITMAP;
    case Kind::DC: return static_cast<DC*>(o)->type == DC::Type::Memory ? OBJ_MEMDC : OBJ_DC;
    default: return 0;
    }
}

namespace {

// Shared size rule of GetObjectA: a null buffer asks for the needed size, a buffer that is too
// small gets 0 and stays untouched, and a larger one receives just sizeof(T) bytes.
template <class T>
int CopyOut(const T& value, int size, LPVOID buffer) {
    if (!buffer) return sizeof(T);
    if (size < static_cast<int>(sizeof(T))) return 0;
    std::memcpy(buffer, &value, sizeof(T));
    return sizeof(T);
}

// For example, a monochrome bitmap 17 pixels wide has (17 + 15) / 16 = 2 words, so 4 bytes per
// row; at 16 pixels it has 2 bytes.
BITMAP DescribeBitmap(const Bitmap& b) {
    BITMAP bm{};
    bm.bmWidth = b.width;
    bm.bmHeight = b.height;
    bm.bmPlanes = 1;
    bm.bmBitsPixel = static_cast<WORD>(b.bitsPerPixel);
    if (b.dibSection) {
        bm.bmWidthBytes = b.width * 4;
        bm.bmBits = b.bits;
    } else {
        // Device-dependent bitmaps have word-aligned rows and no visible bits.
        bm.bmWidthBytes = ((b.width * b.bitsPerPixel + 15) / 16) * 2;
    }
    return bm;
}

}  // namespace

int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
    Object* o = Find(object);
    if (!o || size < 0) return 0;
    switch (o->kind) {
    case Kind::Bitmap: {
        auto* b = static_cast<Bitmap*>(o);
        // A DIB section answers with the full DIBSECTION when the buffer has room or only the size
        // is asked for; a smaller buffer falls through to the plain BITMAP.
        if (b->dibSection && (size >= static_cast<int>(sizeof(DIBSECTION)) || !buffer)) {
            DIBSECTION ds{};
            ds.dsBm = DescribeBitmap(*b);
            ds.dsBmih = b->header;
            return CopyOut(ds, size, buffer);
        }
        return CopyOut(DescribeBitmap(*b), size, buffer);
    }
    case Kind::Brush: {
        auto* b = static_cast<Brush*>(o);
        LOGBRUSH lb{};
        lb.lbStyle = b->hollow ? BS_NULL : BS_SOLID;
        lb.lbColor = b->color;
        return CopyOut(lb, size, buffer);
    }
    case Kind::Pen: {
        auto* p = static_cast<Pen*>(o);
        LOGPEN lp{};
        lp.lopnStyle = static_cast<UINT>(p->style);
        lp.lopnWidth.x = p->width;
        lp.lopnColor = p->color;
        return CopyOut(lp, size, buffer);
    }
    case Kind::Font: return CopyOut(static_cast<Font*>(o)->logFont, size, buffer);
    default: return 0;
    }
}

// Does not change any selection count. A DC with nothing selected in that slot gives null, as does
// an unknown type.
HGDIOBJ WINAPI GetCurrentObject(HDC hdc, UINT type) {
    DC* dc = Find<DC>(hdc);
    if (!dc) return nullptr;
    Object* o = nullptr;
    switch (type) {
    case OBJ_PEN: o = dc->pen; break;
    case OBJ_BRUSH: o = dc->brush; break;
    case OBJ_FONT: o = dc->font; break;
    case OBJ_BITMAP: o = dc->bitmap; break;
    default: return nullptr;
    }
    return o ? reinterpret_cast<HGDIOBJ>(o->handle) : nullptr;
}

HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
    if (style < PS_SOLID || style > PS_INSIDEFRAME || width < 0 || width > 1000) return nullptr;
    auto pen = std::make_unique<Pen>();
    pen->style = style;
    pen->width = width == 0 ? 1 : width;  // width 0 is one pixel
    // Drops the top byte, leaving plain 0x00BBGGRR.
    pen->color = color & 0xFFFFFF;
    return static_cast<HPEN>(Register(std::move(pen)));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
    auto brush = std::make_unique<Brush>();
    brush->color = color & 0xFFFFFF;
    return static_cast<HBRUSH>(Register(std::move(brush)));
}

COLORREF WINAPI SetDCBrushColor(HDC hdc, COLORREF color) {
    DC* dc = Find<DC>(hdc);
    if (!dc) return CLR_INVALID;
    COLORREF previous = dc->dcBrushColor;
    // The mask also keeps CLR_INVALID from being stored, so a later call cannot return it as a
    // previous colour and look like a failure.
    dc->dcBrushColor = color & 0xFFFFFF;
    return previous;
}

COLORREF WINAPI SetDCPenColor(HDC hdc, COLORREF color) {
    DC* dc = Find<DC>(hdc);
    if (!dc) return CLR_INVALID;
    COLORREF previous = dc->dcPenColor;
    dc->dcPenColor = color & 0xFFFFFF;
    return previous;
}
