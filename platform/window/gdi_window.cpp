// Bitmaps made for a device context and the device contexts of windows:
// 32-bit pictures on top of the DIB sections of gdi.cpp.
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>

#include "platform/gdi/gdi.h"
#include "platform/window/window.h"

namespace {

// A zero-filled top-down 32-bit bitmap, its pixels through `bits`.
HBITMAP MakePicture(int width, int height, uint32_t** bits)
{
    // Sizes below 1 are refused here, before `bits` is written, so callers must check the returned
    // bitmap before using their pixel pointer.
    if (width < 1 || height < 1)
        return nullptr;
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDib32(nullptr, width, height, &pixels);
    if (bits)
        *bits = static_cast<uint32_t*>(pixels);
    return bitmap;
}

// The 0x00RRGGBB value of pixel x of one source row.
uint32_t SourcePixel(const uint8_t* row, int x, int bitCount)
{
    switch (bitCount) {
    case 32: {
        uint32_t v;
        std::memcpy(&v, row + 4 * x, 4);
        return v & 0xFFFFFF;
    }
    // The bytes lie in the order blue, green, red, so the third one is shifted to the top.
    case 24: return row[3 * x] | (row[3 * x + 1] << 8) | (uint32_t(row[3 * x + 2]) << 16);
    default: {
        uint16_t v;
        std::memcpy(&v, row + 2 * x, 2);
        // Five bits per channel, red highest. Repeating the top bits in the low ones stretches the
        // range fully: 31 becomes 255, 16 becomes 132 and 0 stays 0.
        const uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        return ((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) | (b << 3 | b >> 2);
    }
    }
}

struct WindowPicture {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    int width = 0, height = 0;
    // Number of GetDC calls not yet matched by ReleaseDC; the picture may be freed only at 0.
    int uses = 0;
};

// Guards g_pictures and the entries in it. It is not recursive, so FreePicture, which runs with it
// held, must not take it again.
std::mutex g_pictureLock;
std::map<HWND, WindowPicture> g_pictures;

void FreePicture(WindowPicture& p)
{
    // The context goes before the bitmap, because a bitmap still selected into a context is not
    // deleted.
    DeleteDC(p.dc);
    DeleteObject(p.bitmap);
    p = WindowPicture{};
}

// A picture no one holds goes with its window; one still held goes at its
// ReleaseDC.
void ForgetWindowPicture(HWND hwnd)
{
    std::lock_guard<std::mutex> lock(g_pictureLock);
    auto it = g_pictures.find(hwnd);
    if (it != g_pictures.end() && it->second.uses == 0) {
        FreePicture(it->second);
        g_pictures.erase(it);
    }
}

}  // namespace

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) { return MakePicture(width, height, nullptr); }

HBITMAP CreateDIBitmap(HDC, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* info,
                       UINT usage)
{
    // The height may be negative, meaning top-down rows, so both signs are bounded; INT32_MIN has
    // no positive counterpart and must be refused before the negation below.
    if (!header || header->biSize < sizeof(BITMAPINFOHEADER) || header->biWidth <= 0 || header->biHeight == 0 ||
        header->biHeight == INT32_MIN || header->biWidth > 32768 || header->biHeight > 32768 ||
        header->biHeight < -32768)
        return nullptr;
    const int width = header->biWidth;
    const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    uint32_t* out = nullptr;
    HBITMAP bitmap = MakePicture(width, height, &out);
    // Without CBM_INIT the source is not looked at and the bitmap stays zero-filled.
    if (!bitmap || !(init & CBM_INIT))
        return bitmap;
    const BITMAPINFOHEADER* layout = info ? &info->bmiHeader : nullptr;
    // The pixel data must be uncompressed, 16, 24 or 32 bits deep and exactly the bitmap's size;
    // there is no scaling. On a mismatch the new bitmap is released again.
    if (!bits || !layout || usage != DIB_RGB_COLORS || layout->biCompression != BI_RGB ||
        (layout->biBitCount != 16 && layout->biBitCount != 24 && layout->biBitCount != 32) ||
        layout->biWidth != width || (layout->biHeight < 0 ? -layout->biHeight : layout->biHeight) != height) {
        DeleteObject(bitmap);
        return nullptr;
    }
    const int bitCount = layout->biBitCount;
    // Source rows are padded to a multiple of 4 bytes: 3 pixels at 24 bits take 9 bytes, so the
    // stride is 12.
    const size_t stride = ((size_t(width) * size_t(bitCount) / 8) + 3) & ~size_t{3};
    const bool topDown = layout->biHeight < 0;
    const auto* source = static_cast<const uint8_t*>(bits);
    for (int y = 0; y < height; ++y) {
        // Bottom-up sources store the last row first: with height 4, output row 0 reads source row
        // 3.
        const uint8_t* row = source + stride * size_t(topDown ? y : height - 1 - y);
        for (int x = 0; x < width; ++x)
            out[size_t(y) * size_t(width) + size_t(x)] = SourcePixel(row, x, bitCount);
    }
    return bitmap;
}

HDC GetDC(HWND hwnd)
{
    RECT client{};
    if (!IsWindow(hwnd) || !GetClientRect(hwnd, &client))
        return nullptr;
    // An empty client area still gets a 1 pixel picture, since MakePicture refuses 0.
    const int width = client.right > 0 ? client.right : 1, height = client.bottom > 0 ? client.bottom : 1;
    PlatformSetWindowGoneHook(&ForgetWindowPicture);
    std::lock_guard<std::mutex> lock(g_pictureLock);
    // Sweeps out unheld pictures whose windows no longer exist.
    for (auto it = g_pictures.begin(); it != g_pictures.end();) {
        if (it->second.uses == 0 && !IsWindow(it->first)) {
            FreePicture(it->second);
            it = g_pictures.erase(it);
        } else {
            ++it;
        }
    }
    WindowPicture& p = g_pictures[hwnd];
    // A resized window gets a new, blank picture only when no one holds the old one; otherwise the
    // caller shares the existing context at its old size.
    if (p.dc && (p.width != width || p.height != height) && p.uses == 0)
        FreePicture(p);
    if (!p.dc) {
        p.bitmap = MakePicture(width, height, nullptr);
        p.dc = p.bitmap ? CreateCompatibleDC(nullptr) : nullptr;
        if (!p.dc) {
            DeleteObject(p.bitmap);
            // The entry made by the lookup above is removed again, so no entry without a context
            // remains; p is invalid from here on.
            g_pictures.erase(hwnd);
            return nullptr;
        }
        SelectObject(p.dc, p.bitmap);
        p.width = width;
        p.height = height;
    }
    ++p.uses;
    return p.dc;
}

int ReleaseDC(HWND hwnd, HDC hdc)
{
    std::lock_guard<std::mutex> lock(g_pictureLock);
    auto it = g_pictures.find(hwnd);
    if (it == g_pictures.end() || it->second.dc != hdc || it->second.uses == 0)
        return 0;
    // For a living window the picture stays at count 0, so what was drawn is still there at the
    // next GetDC. For a window already gone, this last release frees it.
    if (--it->second.uses == 0 && !IsWindow(hwnd)) {
        FreePicture(it->second);
        g_pictures.erase(it);
    }
    return 1;
}

void PlatformUseWindowDCs()
{
    // The lambda drops the result of ReleaseDC to fit the provider's release callback.
    PlatformSetPaintDCProvider(&GetDC, [](HWND hwnd, HDC hdc) { ReleaseDC(hwnd, hdc); });
}
