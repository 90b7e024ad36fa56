/*
 * Builds a dialog's controls from templates registered by id, and paints and runs the two control
 * classes, a text or bitmap static and a push button. CreateDialogItems first records the base
 * units of the template's font for the dialog, because MapDialogRect then uses them to turn each
 * item's rectangle into pixels. Images and button presses are kept in maps by window and dropped
 * on WM_NCDESTROY, while stale base units are cleared at the next CreateDialogItems. The last
 * functions are helpers for item text and coordinates.
 */
#include "platform/window/dialog_controls.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr char kStaticClass[] = "STATIC";
constexpr char kButtonClass[] = "BUTTON";

std::map<UINT, DialogTemplate>& Templates()
{
    // Built at the first call, so templates can be registered even while another source file's
    // globals are being constructed.
    static std::map<UINT, DialogTemplate> templates;
    return templates;
}

// The defaults equal what CreateDialogItems computes for 8 points, so a dialog without recorded
// units is measured as if it had that font.
struct BaseUnits {
    int x = 6, y = 13;
};
std::map<HWND, BaseUnits> g_baseUnits;

// The bitmap of each bitmap static.
std::map<HWND, HBITMAP> g_staticImages;

// The window's text at (x, y), or centred in the client area when x < 0.
void PaintWindowText(HWND hwnd, HDC dc, int x, int y)
{
    // Longer texts are cut to 255 characters.
    char text[256] = "";
    const int length = GetWindowTextA(hwnd, text, sizeof text);
    if (length <= 0)
        return;
    SetBkMode(dc, TRANSPARENT);
    if (x < 0) {
        RECT client{};
        SIZE size{};
        GetClientRect(hwnd, &client);
        GetTextExtentPoint32A(dc, text, length, &size);
        x = (client.right - size.cx) / 2;
        y = (client.bottom - size.cy) / 2;
    }
    TextOutA(dc, x, y, text, length);
}

void PaintStatic(HWND hwnd)
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    // A bitmap static draws no text, even before it has an image.
    if (dc && (GetWindowLongA(hwnd, GWL_STYLE) & SS_TYPEMASK) != SS_BITMAP)
        PaintWindowText(hwnd, dc, 0, 0);
    auto it = g_staticImages.find(hwnd);
    if (dc && it != g_staticImages.end() && it->second) {
        BITMAP source{}, target{};
        HBITMAP picture = static_cast<HBITMAP>(GetCurrentObject(dc, OBJ_BITMAP));
        // The rows are copied as raw memory at four bytes a pixel, so both bitmaps must have 32
        // bits; the smaller width and height keep the copy inside both.
        if (GetObjectA(it->second, sizeof source, &source) && picture && GetObjectA(picture, sizeof target, &target) &&
            source.bmBitsPixel == 32 && target.bmBitsPixel == 32) {
            // Both are this stand-in's top-down 32-bit pictures.
            const int w = std::min(source.bmWidth, target.bmWidth), h = std::min(source.bmHeight, target.bmHeight);
            for (int y = 0; y < h; ++y)
                std::memcpy(static_cast<BYTE*>(target.bmBits) + size_t(y) * size_t(target.bmWidthBytes),
                            static_cast<const BYTE*>(source.bmBits) + size_t(y) * size_t(source.bmWidthBytes),
                            size_t(w) * 4);
        }
    }
    EndPaint(hwnd, &ps);
}

LRESULT StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case STM_SETIMAGE: {
        if (wParam != IMAGE_BITMAP || (GetWindowLongA(hwnd, GWL_STYLE) & SS_TYPEMASK) != SS_BITMAP)
            return 0;
        // The first use makes a null entry, so the first answer is 0. The static does not own the
        // bitmap: the old handle goes back to the caller, and WM_NCDESTROY drops the entry without
        // deleting the picture.
        HBITMAP& slot = g_staticImages[hwnd];
        HBITMAP old = slot;
        slot = reinterpret_cast<HBITMAP>(lParam);
        BITMAP bm{};
        // The control takes the size of its new bitmap; a null image leaves the size alone.
        if (slot && GetObjectA(slot, sizeof bm, &bm))
            SetWindowPos(hwnd, nullptr, 0, 0, bm.bmWidth, bm.bmHeight, SWP_NOMOVE | SWP_NOZORDER);
        InvalidateRect(hwnd, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE: {
        if (wParam != IMAGE_BITMAP)
            return 0;
        auto it = g_staticImages.find(hwnd);
        return it == g_staticImages.end() ? 0 : reinterpret_cast<LRESULT>(it->second);
    }
    case WM_PAINT: PaintStatic(hwnd); return 0;
    case WM_NCDESTROY: g_staticImages.erase(hwnd); break;
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// A push button: its text centred in a one-pixel frame; a click (press and
// release inside it) sends WM_COMMAND with its id and BN_CLICKED to its
// parent.
void PaintButton(HWND hwnd)
{
    PAINTSTRUCT ps{};
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc) {
        RECT r{};
        GetClientRect(hwnd, &r);
        HPEN pen = CreatePen(PS_SOLID, 1, COLORREF{0x404040});
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, r.left, r.top, nullptr);
        // Right and bottom lie just outside the client area: in a button 50 wide the last column
        // is 49.
        LineTo(dc, r.right - 1, r.top);
        LineTo(dc, r.right - 1, r.bottom - 1);
        LineTo(dc, r.left, r.bottom - 1);
        LineTo(dc, r.left, r.top);
        // The pen must be out of the device context before it is deleted.
        SelectObject(dc, old);
        DeleteObject(pen);
        PaintWindowText(hwnd, dc, -1, 0);
    }
    EndPaint(hwnd, &ps);
}

std::map<HWND, bool> g_buttonsPressed;

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_PAINT: PaintButton(hwnd); return 0;
    case WM_LBUTTONDOWN: g_buttonsPressed[hwnd] = true; return 0;
    case WM_LBUTTONUP: {
        // A release without a press reads as false. The entry is erased before the parent is told,
        // since the parent may destroy the button while handling WM_COMMAND.
        const bool pressed = g_buttonsPressed[hwnd];
        g_buttonsPressed.erase(hwnd);
        RECT r{};
        GetClientRect(hwnd, &r);
        // Coordinates are signed 16-bit values: 0xFFFF is -1, left of the button, and not 65535.
        const int x = static_cast<short>(LOWORD(static_cast<uintptr_t>(lParam)));
        const int y = static_cast<short>(HIWORD(static_cast<uintptr_t>(lParam)));
        if (pressed && x >= r.left && x < r.right && y >= r.top && y < r.bottom)
            SendMessageA(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), BN_CLICKED),
                         reinterpret_cast<LPARAM>(hwnd));
        return 0;
    }
    case WM_NCDESTROY: g_buttonsPressed.erase(hwnd); break;
    default: break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Registers a control's window class once; `registered` is the class's own
// flag.
BOOL RegisterControlClass(BOOL& registered, WNDPROC proc, const char* name)
{
    if (registered)
        return TRUE;
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    // A failure leaves the flag FALSE, so the next call tries again.
    registered = RegisterClassA(&wc) != 0;
    return registered;
}

}  // namespace

BOOL PlatformRegisterButtonClass()
{
    static BOOL registered = FALSE;
    return RegisterControlClass(registered, &ButtonProc, kButtonClass);
}

void RegisterDialogTemplates(const DialogTemplate* table, int count)
{
    // A template with an id already present replaces the earlier one; a null table registers
    // nothing.
    for (int i = 0; table && i < count; ++i)
        Templates()[table[i].id] = table[i];
}

const DialogTemplate* FindDialogTemplate(HINSTANCE, LPCSTR name)
{
    // Templates are keyed by number only, so a text name finds nothing.
    if (!name || !IS_INTRESOURCE(name))
        return nullptr;
    auto it = Templates().find(static_cast<UINT>(reinterpret_cast<uintptr_t>(name)));
    return it == Templates().end() ? nullptr : &it->second;
}

BOOL PlatformRegisterStaticClass()
{
    static BOOL registered = FALSE;
    return RegisterControlClass(registered, &StaticProc, kStaticClass);
}

BOOL CreateDialogItems(HWND dialog, const DialogTemplate* t)
{
    if (!IsWindow(dialog) || !t)
        return FALSE;
    // Base units of the template's font at 96 dots an inch.
    const int points = t->pointSize ? t->pointSize : 8;
    // Drops the units of destroyed dialogs, so the map does not grow with each one opened.
    for (auto it = g_baseUnits.begin(); it != g_baseUnits.end();)
        it = IsWindow(it->first) ? std::next(it) : g_baseUnits.erase(it);
    // Three quarters and thirteen eighths of the point size, rounded: 8 points give 6 by 13, and
    // 10 points give 32 / 4 = 8 by 134 / 8 = 16.
    g_baseUnits[dialog] = BaseUnits{(points * 3 + 2) / 4, (points * 13 + 4) / 8};
    PlatformRegisterStaticClass();
    PlatformRegisterButtonClass();
    for (int i = 0; i < t->itemCount; ++i) {
        const DialogItemTemplate& item = t->items[i];
        RECT r{item.x, item.y, item.x + item.cx, item.y + item.cy};
        // The edges are mapped, not the sizes, so items that touch in dialog units also touch in
        // pixels. At 6 by 13, x 1 and cx 1 give edges 1 and 3, a width of 2.
        MapDialogRect(dialog, &r);
        HWND child = CreateWindowExA(0, item.className, item.text ? item.text : "", item.style | WS_CHILD | WS_VISIBLE,
                                     r.left, r.top, r.right - r.left, r.bottom - r.top, dialog,
                                     reinterpret_cast<HMENU>(static_cast<uintptr_t>(item.id)), nullptr, nullptr);
        // Items already made stay as children of the dialog and go when the caller destroys it.
        if (!child)
            return FALSE;
    }
    return TRUE;
}

BOOL MapDialogRect(HWND dialog, RECT* rect)
{
    if (!IsWindow(dialog) || !rect)
        return FALSE;
    BaseUnits units;
    if (auto it = g_baseUnits.find(dialog); it != g_baseUnits.end())
        units = it->second;
    // Four horizontal or eight vertical units make one base unit: at 6 by 13, x 10 becomes 15 and
    // y 14 becomes 182 / 8 = 22.
    rect->left = rect->left * units.x / 4;
    rect->right = rect->right * units.x / 4;
    rect->top = rect->top * units.y / 8;
    rect->bottom = rect->bottom * units.y / 8;
    return TRUE;
}

int GetDlgCtrlID(HWND hwnd) { return static_cast<int>(GetWindowLongPtrA(hwnd, GWLP_ID)); }

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text)
{
    HWND item = GetDlgItem(dialog, id);
    return item ? SetWindowTextA(item, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size)
{
    HWND item = GetDlgItem(dialog, id);
    if (!item) {
        // Leaves an empty text for a missing item, so the caller does not read what was in the
        // buffer before.
        if (buffer && size > 0)
            buffer[0] = '\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(item, buffer, size));
}

int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count)
{
    POINT origin{0, 0}, target{0, 0};
    if (from)
        ClientToScreen(from, &origin);
    if (to)
        ClientToScreen(to, &target);
    // A null window means the screen, with its origin at 0, 0. From a client area at (100, 50) to
    // one at (30, 20) the shift is (70, 30), so (5, 5) becomes (75, 35).
    const int dx = origin.x - target.x, dy = origin.y - target.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    // The shift is returned even without points, dx in the low word and dy in the high one;
    // negative values keep their sign as 16-bit numbers.
    return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}
