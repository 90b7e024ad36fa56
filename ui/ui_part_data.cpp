// The built-in UI part rows. The rows of the windows a benchmark run opens
// and the shared frame pieces are written down as ranges of ids; the rows of
// the windows that nothing in the benchmark opens follow one authored layout
// (the window's box, its close button, a scroll thumb where the window
// scrolls, then a grid of list cells), so that every window is whole and can
// be opened later.
#include <array>

#include "ui/window_tables.h"

namespace {

// A run of parts that share their values. For part first + k the texture,
// look A and look B advance by k times their step, and the position by
// (k * dx, k * dy).
struct PartRange {
    int first, last, window, flags, inset, style;
    int texture, textureStep, lookA, lookAStep, lookB, lookBStep;
    int x, y, width, height, imageX, imageY;
    int dx = 0, dy = 0;
};

// The windows a run shows, the shared pieces and the card pictures.
constexpr PartRange kGivenRanges[] = {
    // first last win fl in st  tex  +  lookA + lookB +    x    y    w    h  ix iy
    {0, 1, 0, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {2, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 48, 256, 8, 0, 0},
    {3, 3, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {4, 4, 1, 3, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0, 150, 48, 0, 0},
    {5, 12, 1, 3, 1, 0, 2, 1, 10, 1, 10, 1, 0, 0, 246, 48, 0, 0},
    {13, 13, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 256, 48, 0, 0},
    {14, 14, 1, 3, 1, 0, 18, 0, 0, 0, 0, 0, 0, 0, 177, 48, 0, 0},
    {15, 15, 1, 3, 1, 0, 19, 0, 0, 0, 0, 0, 0, 0, 20, 12, 0, 0},
    {16, 17, 1, 1, 1, 0, 20, 1, 0, 0, 0, 0, 0, 0, 32, 32, 0, 0},
    {18, 23, 1, 3, 1, 0, 28, 1, 34, 1, 22, 1, 0, 0, 37, 32, 0, 0},
    {24, 29, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {30, 30, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    // The train windows' boxes, part = window id + 29.
    {31, 90, -1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 208, 34, 0, 0},
    {91, 92, -2, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 208, 67, 0, 0},
    {93, 94, -2, 1, 0, 0, 63, 1, 0, 0, 0, 0, 1, 0, 30, 16, 0, 0},
    {95, 96, -2, 2, 0, 0, 57, 0, 0, 0, 0, 0, 185, 0, 23, 18, 7, 5},
    {97, 97, 64, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 258, 275, 0, 0},
    {98, 98, 64, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {99, 99, 64, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 258, 20, 0, 0},
    {100, 100, 64, 1, 0, 0, 159, 0, 0, 0, 0, 0, 1, 1, 16, 17, 0, 0},
    {101, 101, 64, 2, 0, 0, 58, 0, 0, 0, 0, 0, 212, 0, 23, 20, 8, 6},
    {102, 102, 64, 2, 0, 0, 57, 0, 0, 0, 0, 0, 235, 0, 23, 20, 6, 6},
    {103, 107, 64, 1, 0, 0, 67, 1, 1, 0, 1, 0, 0, 0, 16, 16, 0, 0},
    {108, 108, 64, 1, 0, 0, 65, 0, 0, 0, 0, 0, 228, 246, 27, 27, 0, 0},
    {109, 109, 65, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 258, 277, 0, 0},
    {110, 110, 65, 2, 0, 0, 0, 0, 0, 0, 0, 0, 233, 250, 25, 27, 0, 0},
    {111, 111, 65, 2, 0, 0, 58, 0, 0, 0, 0, 0, 212, 0, 23, 20, 8, 6},
    {112, 112, 65, 2, 0, 0, 57, 0, 0, 0, 0, 0, 235, 0, 23, 20, 6, 6},
    {113, 113, 65, 1, 0, 0, 72, 0, 0, 0, 0, 0, 240, 259, 18, 18, 0, 0},
    {114, 115, 65, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {116, 116, 65, 1, 0, 0, 159, 0, 0, 0, 0, 0, 1, 1, 16, 17, 0, 0},
    {117, 117, 66, 3, 1, 0, 73, 0, 0, 0, 0, 0, 0, 0, 111, 124, 0, 0},
    {118, 118, 66, 2, 0, 0, 0, 0, 0, 0, 0, 0, 27, 18, 26, 26, 0, 0},
    {119, 119, 66, 2, 0, 0, 0, 0, 0, 0, 0, 0, 27, 70, 26, 26, 0, 0},
    {120, 120, 66, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 44, 26, 26, 0, 0},
    {121, 121, 66, 2, 0, 0, 0, 0, 0, 0, 0, 0, 53, 44, 26, 26, 0, 0},
    {122, 122, 66, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 18, 26, 26, 0, 0},
    {123, 123, 66, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 70, 26, 26, 0, 0},
    {124, 124, 66, 2, 0, 0, 0, 0, 0, 0, 0, 0, 53, 18, 26, 26, 0, 0},
    {125, 125, 66, 2, 0, 0, 0, 0, 0, 0, 0, 0, 53, 70, 26, 26, 0, 0},
    {126, 126, 66, 2, 0, 0, 0, 0, 0, 0, 0, 0, 40, 96, 39, 27, 0, 0},
    {127, 127, 66, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 96, 39, 27, 0, 0},
    {128, 129, 66, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {130, 133, 66, 1, 0, 0, 74, 1, 0, 0, 0, 0, 0, 0, 16, 16, 0, 0},
    {134, 134, 66, 3, 1, 0, 19, 0, 0, 0, 0, 0, 0, 0, 20, 12, 0, 0},
    {135, 135, 67, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {136, 136, 67, 1, 0, 0, 159, 0, 0, 0, 0, 0, 1, 2, 16, 17, 0, 0},
    {137, 137, 67, 2, 0, 0, 58, 0, 0, 0, 0, 0, 177, 0, 23, 20, 8, 7},
    {138, 138, 67, 2, 0, 0, 57, 0, 0, 0, 0, 0, 200, 0, 23, 20, 6, 7},
    {139, 139, 67, 2, 0, 2, 0, 0, 1, 0, 1, 0, 0, 0, 0, 18, 0, 0},
    {140, 140, 67, 4, 0, 0, 88, 0, 1, 0, 1, 0, 0, 0, 10, 8, 0, 0},
    {141, 142, 67, 2, 0, 2, 0, 0, 1, 0, 1, 0, 0, 0, 0, 18, 0, 0},
    {143, 143, 67, 4, 0, 2, 0, 0, 1, 0, 1, 0, 0, 0, 0, 16, 0, 0},
    {144, 185, 67, 2, 0, 2, 0, 0, 1, 0, 0, 0, 0, 0, 0, 18, 0, 0},
    {186, 186, 68, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 45, 45, 0, 0},
    {187, 187, 68, 1, 0, 0, 66, 0, 0, 0, 0, 0, 0, 0, 39, 39, 0, 0},
    {203, 203, 74, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {204, 204, 74, 1, 0, 0, 159, 0, 0, 0, 0, 0, 1, 1, 16, 17, 0, 0},
    {205, 205, 74, 2, 0, 0, 57, 0, 0, 0, 0, 0, 0, 0, 23, 18, 7, 6},
    {1208, 1208, 104, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 452, 175, 0, 0},
    {1209, 1209, 104, 2, 0, 0, 0, 0, 0, 0, 0, 0, 417, 6, 20, 20, 0, 0},
    {1210, 1210, 104, 1, 0, 5, 158, 0, 0, 0, 0, 0, 7, 4, 120, 24, 0, 0},
    {1211, 1211, 104, 1, 0, 0, 89, 0, 0, 0, 0, 0, 112, 36, 16, 115, 0, 0},
    {1212, 1212, 104, 1, 0, 0, 90, 0, 0, 0, 0, 0, 128, 36, 16, 115, 0, 0},
    {1213, 1213, 104, 1, 0, 0, 91, 0, 0, 0, 0, 0, 424, 36, 16, 115, 0, 0},
    {1214, 1214, 106, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1215, 1215, 109, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1216, 1216, 110, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    // Shared frame and corner pieces: part p shows picture p - 1125.
    {1217, 1240, 0, 1, 0, 0, 92, 1, 0, 0, 0, 0, 0, 0, 16, 16, 0, 0},
    {1241, 1264, 0, 1, 0, 0, 116, 1, 0, 0, 0, 0, 0, 0, 32, 28, 0, 0},
    {1265, 1276, 0, 1, 0, 0, 140, 1, 0, 0, 0, 0, 0, 0, 64, 28, 0, 0},
    {1277, 1278, 0, 1, 0, 0, 152, 1, 0, 0, 0, 0, 0, 0, 16, 16, 0, 0},
    {1279, 1280, 0, 1, 0, 0, 154, 1, 0, 0, 0, 0, 0, 0, 16, 32, 0, 0},
    {1281, 1282, 0, 1, 0, 0, 156, 1, 0, 0, 0, 0, 0, 0, 32, 32, 0, 0},
    {1283, 1292, 0, 1, 0, 0, 47, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {1293, 1293, 110, 1, 0, 0, 166, 0, 0, 0, 0, 0, 0, 0, 16, 16, 0, 0},
    {1294, 1295, 110, 1, 0, 0, 167, 1, 0, 0, 0, 0, 0, 0, 64, 256, 0, 0},
    {1296, 1296, 110, 1, 0, 0, 169, 0, 0, 0, 0, 0, 0, 0, 8, 256, 0, 0},
    {1297, 1298, 110, 1, 0, 0, 170, 1, 0, 0, 0, 0, 0, 0, 64, 256, 0, 0},
    {1299, 1299, 107, 1, 0, 0, 172, 0, 0, 0, 0, 0, 153, 0, 246, 102, 0, 0},
    {1300, 1300, 107, 1, 0, 0, 173, 0, 0, 0, 0, 0, 0, 101, 512, 70, 0, 0},
    {1301, 1301, 107, 1, 0, 0, 174, 0, 0, 0, 0, 0, 512, 101, 41, 70, 0, 0},
    {1302, 1302, 110, 1, 0, 0, 175, 0, 0, 0, 0, 0, 310, 0, 256, 256, 0, 0},
    {1303, 1303, 110, 1, 0, 0, 176, 0, 0, 0, 0, 0, 442, 0, 256, 256, 0, 0},
    {1304, 1310, 110, 1, 0, 0, 177, 1, 0, 0, 0, 0, 555, 0, 256, 256, 0, 0},
    {1311, 1311, 110, 1, 0, 0, 184, 0, 0, 0, 0, 0, -6, 211, 1024, 64, 0, 0},
    {1312, 1312, 110, 1, 0, 0, 185, 0, 0, 0, 0, 0, 1018, 211, 105, 64, 0, 0},
    {1313, 1314, 110, 1, 0, 0, 186, 1, 0, 0, 0, 0, 0, 0, 812, 490, 0, 0},
    {1315, 1315, 106, 1, 1, 0, 188, 0, 0, 0, 0, 0, 40, 20, 1024, 128, 0, 0},
    {1316, 1332, 106, 1, 1, 0, 189, 1, 0, 0, 0, 0, 40, 190, 1024, 64, 0, 0},
    {1333, 1342, 109, 1, 1, 0, 206, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    // The train roster's slot badges, status signs and icons.
    {420, 479, 80, 1, 0, 0, 46, 0, 0, 0, 0, 0, 0, 0, 48, 33, 0, 0},
    {481, 483, 80, 1, 0, 0, 40, 1, 0, 0, 0, 0, 0, 0, 11, 12, 0, 0},
    {484, 485, 80, 1, 0, 0, 43, 1, 0, 0, 0, 0, 0, 0, 16, 24, 0, 0},
    // The guide layer: one balloon part per guide entry.
    {1106, 1201, 102, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    // The notice card, laid out as the advisor message.
    {1202, 1202, 103, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 452, 175, 0, 0},
    {1203, 1203, 103, 2, 0, 0, 0, 0, 0, 0, 0, 0, 417, 6, 20, 20, 0, 0},
    {1204, 1204, 103, 1, 0, 5, 158, 0, 0, 0, 0, 0, 7, 4, 120, 24, 0, 0},
    {1205, 1205, 103, 1, 0, 0, 89, 0, 0, 0, 0, 0, 112, 36, 16, 115, 0, 0},
    {1206, 1206, 103, 1, 0, 0, 90, 0, 0, 0, 0, 0, 128, 36, 16, 115, 0, 0},
    {1207, 1207, 103, 1, 0, 0, 91, 0, 0, 0, 0, 0, 424, 36, 16, 115, 0, 0},
};

// Authored layout of a window that the benchmark never opens: its parts from
// `first` to `last`. The first is the window's box, the second its close
// button; `scroll` (when in range) is the list's scroll thumb at the right
// edge; the others are list cells of `cellW` x `cellH` in `columns`
// columns from (16, 36), labelled from slot 1 on (slot 0 is the title).
struct AuthoredWindow {
    int window, first, last, width, height, scroll, columns, cellW, cellH, style;
};
constexpr AuthoredWindow kAuthoredWindows[] = {
    {69, 188, 190, 512, 125, -1, 1, 480, 18, 2},
    {70, 191, 193, 512, 125, -1, 1, 480, 18, 2},
    {71, 194, 196, 512, 125, -1, 1, 480, 18, 2},
    {72, 197, 199, 512, 125, -1, 1, 480, 18, 2},
    {73, 200, 202, 512, 125, -1, 1, 480, 18, 2},
    {75, 206, 208, 258, 93, -1, 1, 226, 18, 3},
    {76, 209, 240, 147, 240, 216, 1, 108, 17, 2},
    {77, 241, 385, 420, 260, 248, 8, 46, 17, 2},
    {78, 386, 397, 223, 224, -1, 1, 190, 18, 9},
    {79, 398, 411, 800, 365, -1, 4, 180, 18, 4},
    {80, 412, 493, 277, 404, 419, 1, 240, 18, 2},
    {81, 494, 618, 464, 415, 602, 8, 50, 50, 2},
    {82, 619, 695, 495, 479, 636, 8, 54, 50, 2},
    {83, 696, 754, 755, 317, 705, 6, 118, 18, 2},
    {84, 755, 840, 564, 355, 762, 2, 250, 18, 7},
    {85, 841, 850, 223, 258, -1, 1, 190, 18, 9},
    {86, 851, 879, 560, 404, 875, 1, 500, 18, 2},
    {87, 880, 887, 278, 290, -1, 1, 240, 18, 2},
    {88, 888, 899, 278, 370, -1, 1, 240, 18, 2},
    {89, 900, 908, 278, 310, -1, 1, 240, 18, 2},
    {90, 909, 929, 490, 462, 916, 1, 440, 128, 2},
    {91, 930, 1029, 460, 345, 937, 1, 400, 18, 2},
    {94, 1030, 1042, 40, 219, -1, 1, 36, 18, 8},
    {95, 1043, 1045, 66, 57, -1, 1, 62, 18, 8},
    {96, 1046, 1069, 80, 440, -1, 1, 76, 18, 8},
    {97, 1070, 1071, 60, 39, -1, 1, 56, 18, 8},
    {98, 1072, 1078, 40, 103, -1, 1, 36, 20, 8},
    {99, 1079, 1085, 40, 103, -1, 1, 36, 20, 8},
    {100, 1086, 1095, 76, 203, -1, 1, 72, 20, 8},
    {101, 1096, 1105, 108, 203, -1, 1, 104, 20, 8},
};

// Picture rows of the authored layouts.
constexpr int kCloseButtonPicture = 57;
constexpr int kScrollThumbPicture = 19;

// The y of part 215 and part 247 follow from the 12 visible rows of the
// point and station setup lists.
constexpr int kPointListRows = 12;
constexpr int kStationListRows = 12;
// The camera window's zoom at start: 1.5.
constexpr int kCameraZoomTenths = 15;

constexpr void Put(std::array<UiPart, UI_PART_COUNT>& t, std::array<bool, UI_PART_COUNT>& set, int part,
                   int window, int flags, int inset, int label, int style, int texture, int lookA, int lookB, int x,
                   int y, int w, int h, int ix, int iy)
{
    UiPart p{};
    p.m_cFlags = static_cast<uint8_t>(flags);
    p.m_cWindow = static_cast<int8_t>(window);
    p.m_cInset = static_cast<uint8_t>(inset);
    p.m_cLabel = static_cast<int8_t>(label);
    p.m_cStyle = static_cast<uint8_t>(style);
    p.m_cTexture = static_cast<uint8_t>(texture);
    p.m_cLookA = static_cast<uint8_t>(lookA);
    p.m_cLookB = static_cast<uint8_t>(lookB);
    p.m_iX = x;
    p.m_iY = y;
    p.m_iWidth = w;
    p.m_iHeight = h;
    p.m_iImageX = ix;
    p.m_iImageY = iy;
    t[part] = p;
    set[part] = true;
}

constexpr std::array<UiPart, UI_PART_COUNT> BuildParts()
{
    std::array<UiPart, UI_PART_COUNT> t{};
    std::array<bool, UI_PART_COUNT> set{};
    for (const PartRange& r : kGivenRanges)
        for (int part = r.first; part <= r.last; ++part) {
            const int k = part - r.first;
            // Window -1: the train windows (part - 29); -2: the report pair.
            const int window = r.window == -1 ? part - 29 : r.window == -2 ? 62 + k : r.window;
            Put(t, set, part, window, r.flags, r.inset, -1, r.style, r.texture + k * r.textureStep,
                r.lookA + k * r.lookAStep, r.lookB + k * r.lookBStep, r.x + k * r.dx, r.y + k * r.dy, r.width,
                r.height, r.imageX, r.imageY);
        }
    // The one shared corner piece that does not follow p - 1125.
    t[1229].m_cTexture = 92;
    for (const AuthoredWindow& a : kAuthoredWindows) {
        int cell = 0;
        for (int part = a.first; part <= a.last; ++part) {
            if (set[part])
                continue;
            if (part == a.first) {
                Put(t, set, part, a.window, 2, 1, -1, 0, 0, 0, 0, 0, 0, a.width, a.height, 0, 0);
            } else if (part == a.first + 1 && a.last > a.first + 1) {
                Put(t, set, part, a.window, 2, 0, -1, 0, kCloseButtonPicture, 0, 0, a.width - 23, 4, 23, 18, 7, 5);
            } else if (part == a.scroll) {
                Put(t, set, part, a.window, 3, 0, -1, 0, kScrollThumbPicture, 0, 0, a.width - 24, 36, 20, 12, 0, 0);
            } else {
                const int column = cell % a.columns, row = cell / a.columns;
                Put(t, set, part, a.window, 2, 0, cell + 1 < WINDOW_LABEL_SLOTS ? cell + 1 : -1, a.style, 0, 1, 1,
                    16 + column * (a.cellW + 2), 36 + row * (a.cellH + 1), a.cellW, a.cellH, 0, 0);
                ++cell;
            }
        }
    }
    // The two list-bottom parts of the setup windows.
    t[215].m_iY = 17 * kPointListRows + 6;
    t[247].m_iY = 17 * kStationListRows + 25;
    // The camera window keeps its zoom level, in tenths, in part 114.
    t[114].m_iScroll = kCameraZoomTenths;
    return t;
}

constinit const std::array<UiPart, UI_PART_COUNT> kBuiltInParts = BuildParts();

}  // namespace

const UiPart& BuiltInUiPart(int part)
{
    return kBuiltInParts[(part >= 0 && part < UI_PART_COUNT) ? part : 0];
}
