/*
 * Paints the interface pictures from shapes, gradients and text on in-memory canvases and saves
 * them as TGA files in the data tree. One entry point walks the picture table, picks a painter
 * from the row's range or the picture's name, and then adds the staff portraits; the other writes
 * the nine loading-screen pictures. Painters return a finished canvas by value and keep no state
 * between calls, and the scattered details come from fixed seeds or index arithmetic, so a run
 * repeats the same drawing calls. Names act as parameters: letters and digits at fixed positions
 * choose the variant, so the table's names and the parsing here must change together. A failed
 * save clears the result but does not stop the remaining pictures.
 */
#include "datagen/gen_ui.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "datagen/canvas.h"
#include "graphics/ui_picture_table.h"
#include "ui/window_tables.h"

namespace {

constexpr float kPi = 3.14159265f;

// The window layer's blues.
constexpr uint32_t kInk = 0xFF24405Au;
constexpr uint32_t kBlue = 0xFF4B799Eu;
constexpr uint32_t kPale = 0xFFD7E4EDu;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// Colours here are written as alpha, red, green, blue from the top byte down. This one has alpha
// 0x60, 96 of 255, so it darkens what lies below to about 38 percent strength.
constexpr uint32_t kShadow = 0x60000000u;


// Replaces the alpha byte and keeps the colour bytes. The alpha must lie in 0..255: higher bits
// are shifted out of the word, so 256 would come out as 0.
uint32_t WithAlpha(uint32_t argb, uint32_t alpha) { return (argb & 0xFFFFFF) | (alpha << 24); }

// Blends a towards b channel by channel, t = 0 giving a and t = 1 giving b. Alpha is blended like
// the colours, so callers that want an opaque result pass two opaque colours, such as 0xFF000000
// to darken. Example: a channel of 75 mixed with white at t = 0.45 gives 75 * 0.55 + 255 * 0.45 =
// 156.
uint32_t Mix(uint32_t a, uint32_t b, float t)
{
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8) {
        const float v = ((a >> s) & 0xFF) * (1 - t) + ((b >> s) & 0xFF) * t;
        // The bounds are long literals because lround returns long and std::clamp needs its three
        // arguments to be of one type. The clamp keeps a t outside 0..1 from spilling into the
        // neighbouring channel.
        out |= static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L)) << s;
    }
    return out;
}

// The colour of frame style 0..11, from the windows' frame colour records
// (style 0, which has none, keeps the window layer's blue).
uint32_t StyleColour(int style)
{
    // Wraps any style into 0..11, negative ones too, since % keeps the sign in C++: -1 becomes -1
    // + 12 = 11. The event cards rely on this, passing index + 3 up to 19, which wraps to 7.
    const int s = ((style % 12) + 12) % 12;
    // The alpha byte is forced to opaque here, so the drawn colour does not depend on what the
    // record holds in its top byte.
    return s == 0 ? kBlue : 0xFF000000u | g_FrameColours[s].colour[FRAME_MEDIUM];
}

// A rounded button face: gradient, rim and a soft highlight.
void ButtonFace(Canvas& c, uint32_t base, int state)
{
    // State 0 is the normal look, 1 a brighter one and 2 the pressed one. For state 2 the darker
    // colour goes to the top of the gradient, which makes the face look sunk in.
    const uint32_t top = Mix(base, kWhite, state == 1 ? 0.55f : 0.35f);
    const uint32_t bottom = Mix(base, 0xFF000000u, state == 2 ? 0.35f : 0.15f);
    Canvas face(c.width, c.height, 0);
    face.GradientRect(0, 0, c.width, c.height, state == 2 ? bottom : top, state == 2 ? top : bottom);
    Canvas mask(c.width, c.height, 0);
    // The rounded shape is drawn on its own transparent canvas so that its alpha serves as
    // coverage, soft edge included. Multiplying it with the gradient's alpha cuts the corners out
    // of the rectangle.
    mask.RoundRect(0.5f, 0.5f, c.width - 1.0f, c.height - 1.0f, std::min(c.width, c.height) * 0.25f, kWhite);
    for (size_t i = 0; i < c.pixels.size(); ++i) {
        const uint32_t a = ((mask.pixels[i] >> 24) * (face.pixels[i] >> 24)) / 255;
        // This assignment overwrites the pixel instead of blending, so whatever the canvas held
        // before is lost. Draw icons and labels after this call, or build the face on a separate
        // canvas when a background must survive.
        c.pixels[i] = WithAlpha(face.pixels[i], a);
    }
    const float r = std::min(c.width, c.height) * 0.25f;
    Canvas rim(c.width, c.height, 0);
    rim.RoundRect(0.5f, 0.5f, c.width - 1.0f, c.height - 1.0f, r, Mix(base, 0xFF000000u, 0.45f));
    Canvas inner(c.width, c.height, 0);
    // The inner shape is inset by one more pixel on each side, with its corner radius reduced by
    // one to keep the rim evenly wide. On a 32 x 32 button the radii are 8 and 7; the lower limit
    // of 1 keeps tiny buttons from getting a zero or negative radius.
    inner.RoundRect(1.5f, 1.5f, c.width - 3.0f, c.height - 3.0f, std::max(1.0f, r - 1), kWhite);
    for (size_t i = 0; i < c.pixels.size(); ++i) {
        // The rim is what the outer shape covers and the inner one does not.
        const uint32_t ra = ((rim.pixels[i] >> 24) * (255 - (inner.pixels[i] >> 24))) / 255;
        // Converts the row-by-row pixel index back to a column and a row. Pixels without rim
        // coverage are skipped, which leaves the face as it was over the whole interior.
        if (ra)
            c.Blend(static_cast<int>(i % c.width), static_cast<int>(i / c.width), WithAlpha(rim.pixels[i], ra));
    }
}

// Draws a triangle that points along angle, in radians. Rows count downwards, so 0 points right,
// kPi / 2 down and -kPi / 2 up. The point (cx, cy) lies inside the head: at size 5 and angle 0 the
// tip is 5 pixels to the right of it and the back edge 3 pixels to the left, reaching 3.5 pixels
// up and down.
void Arrow(Canvas& c, float cx, float cy, float size, float angle, uint32_t colour)
{
    std::vector<std::pair<float, float>> pts;
    const float pts0[3][2] = {{size, 0}, {-size * 0.6f, -size * 0.7f}, {-size * 0.6f, size * 0.7f}};
    for (auto& p : pts0)
        pts.push_back({cx + p[0] * std::cos(angle) - p[1] * std::sin(angle),
                       cy + p[0] * std::sin(angle) + p[1] * std::cos(angle)});
    c.Polygon(pts, colour);
}

// Eight rays 45 degrees apart run from 1.3 to 1.8 times r, so the picture needs nearly twice r of
// room around the centre. The rays are at least 1.5 pixels thick, which keeps them visible on
// small icons.
void Sun(Canvas& c, float cx, float cy, float r)
{
    for (int i = 0; i < 8; ++i) {
        const float a = i * kPi / 4;
        c.Line(cx + std::cos(a) * r * 1.3f, cy + std::sin(a) * r * 1.3f, cx + std::cos(a) * r * 1.8f,
               cy + std::sin(a) * r * 1.8f, std::max(1.5f, r * 0.25f), 0xFFFFB020u);
    }
    c.Disc(cx, cy, r, 0xFFFFC83Cu);
    c.Disc(cx - r * 0.3f, cy - r * 0.3f, r * 0.4f, 0x60FFFFFFu);
}

// Three discs make the puffs and a rounded bar closes the base. The side discs and the bar end at
// the same limits, 0.8 s to either side and 0.45 s below the centre, so the outline has no steps;
// the middle puff rises to 0.65 s above it. Changing one proportion alone breaks that fit.
void Cloud(Canvas& c, float cx, float cy, float s, uint32_t colour)
{
    c.Disc(cx - s * 0.45f, cy + s * 0.1f, s * 0.35f, colour);
    c.Disc(cx + s * 0.45f, cy + s * 0.1f, s * 0.35f, colour);
    c.Disc(cx - s * 0.05f, cy - s * 0.15f, s * 0.5f, colour);
    c.RoundRect(cx - s * 0.8f, cy + s * 0.05f, s * 1.6f, s * 0.4f, s * 0.2f, colour);
}

// Draws a train's face in the box with its top left corner at (x, y). Windscreen and lamps scale
// with the box, but the white stripe stays 2 pixels high. It starts at 0.55 h, just below the
// windscreen, which ends at 0.12 + 0.35 = 0.47 h.
void TrainFront(Canvas& c, float x, float y, float w, float h, uint32_t body)
{
    c.RoundRect(x, y, w, h, w * 0.25f, body);
    c.RoundRect(x + w * 0.15f, y + h * 0.12f, w * 0.7f, h * 0.35f, w * 0.1f, 0xFF9FD3F5u);
    c.Disc(x + w * 0.25f, y + h * 0.72f, w * 0.08f, 0xFFFFF5B0u);
    c.Disc(x + w * 0.75f, y + h * 0.72f, w * 0.08f, 0xFFFFF5B0u);
    c.FillRect(static_cast<int>(x + w * 0.1f), static_cast<int>(y + h * 0.55f), static_cast<int>(w * 0.8f), 2,
               0xFFFFFFFFu);
}

// --- Menu and window pictures ------------------------------------------------

void DrawMenuIcon(Canvas& c, char which, uint32_t ink)
{
    const float w = static_cast<float>(c.width), h = static_cast<float>(c.height);
    // The unit s is 0.32 of the shorter side, and the shapes below reach at most about 1.4 s from
    // the centre. On the 22-pixel icon of the HUD buttons s is about 7, so the widest shape, the
    // rails, extends not quite 10 of the 11 pixels available.
    const float cx = w / 2, cy = h / 2, s = std::min(w, h) * 0.32f;
    switch (which) {
    case 'a':  // file: a disk
        c.RoundRect(cx - s, cy - s, 2 * s, 2 * s, s * 0.2f, ink);
        c.FillRect(static_cast<int>(cx - s * 0.6f), static_cast<int>(cy - s), static_cast<int>(s * 1.2f),
                   static_cast<int>(s * 0.7f), kWhite);
        break;
    case 'b':  // track: two rails and sleepers
        // Five sleepers stand from 1.2 s left to 1.0 s right of the centre, 0.55 s apart. They are
        // drawn before the rails so that the rails run across the top of them.
        for (int i = 0; i < 5; ++i)
            c.FillRect(static_cast<int>(cx - s * 1.2f + i * s * 0.55f), static_cast<int>(cy - s * 0.8f), 2,
                       static_cast<int>(s * 1.6f), 0xFF8A6A4Au);
        c.Line(cx - s * 1.4f, cy - s * 0.45f, cx + s * 1.4f, cy - s * 0.45f, 2, ink);
        c.Line(cx - s * 1.4f, cy + s * 0.45f, cx + s * 1.4f, cy + s * 0.45f, 2, ink);
        break;
    case 'c':  // train
        TrainFront(c, cx - s * 0.8f, cy - s, s * 1.6f, s * 2, ink);
        break;
    case 'd':  // station: a roof over a platform
        c.Polygon({{cx - s * 1.3f, cy - s * 0.2f}, {cx, cy - s}, {cx + s * 1.3f, cy - s * 0.2f}}, ink);
        c.FillRect(static_cast<int>(cx - s), static_cast<int>(cy - s * 0.2f), static_cast<int>(s * 0.3f),
                   static_cast<int>(s), ink);
        c.FillRect(static_cast<int>(cx + s * 0.7f), static_cast<int>(cy - s * 0.2f), static_cast<int>(s * 0.3f),
                   static_cast<int>(s), ink);
        c.FillRect(static_cast<int>(cx - s * 1.3f), static_cast<int>(cy + s * 0.8f), static_cast<int>(s * 2.6f), 3,
                   ink);
        break;
    case 'e':  // money
        c.Disc(cx, cy, s * 1.05f, 0xFFE0B030u);
        c.Text(static_cast<int>(cx), static_cast<int>(cy - s * 0.8f), "\xE5\x86\x86", kFacePGothic,
               static_cast<int>(s * 1.5f), true, 0xFF6A4A10u, Canvas::Centre);
        break;
    case 'f':  // graph
        // The bars share a base line at cy + s, so the top is found by subtracting the height.
        // With s about 7 the heights come to 4, 7, 10 and 13 pixels after truncation.
        for (int i = 0; i < 4; ++i) {
            const float bh = s * (0.6f + 0.45f * i);
            c.FillRect(static_cast<int>(cx - s * 1.1f + i * s * 0.6f), static_cast<int>(cy + s - bh),
                       static_cast<int>(s * 0.45f), static_cast<int>(bh), ink);
        }
        break;
    case 'g':  // map
        // The upper and lower edges zigzag by 0.2 s to suggest a sheet folded into three panels.
        // The two lines that follow join the corners at 0.4 s left and right of the centre, so
        // they must move with the polygon.
        c.Polygon({{cx - s * 1.2f, cy - s * 0.8f}, {cx - s * 0.4f, cy - s}, {cx + s * 0.4f, cy - s * 0.8f},
                   {cx + s * 1.2f, cy - s}, {cx + s * 1.2f, cy + s * 0.8f}, {cx + s * 0.4f, cy + s},
                   {cx - s * 0.4f, cy + s * 0.8f}, {cx - s * 1.2f, cy + s}},
                  0xFF8FC98Au);
        c.Line(cx - s * 0.4f, cy - s, cx - s * 0.4f, cy + s * 0.8f, 1.5f, ink);
        c.Line(cx + s * 0.4f, cy - s * 0.8f, cx + s * 0.4f, cy + s, 1.5f, ink);
        break;
    // The eighth button letter, and any letter without a case of its own, ends up here.
    default:  // options: a gear
        // Thick spokes are drawn from the centre and then covered by the disc of 0.8 s, so just
        // their outer 0.35 s remains as teeth. The hub is painted white rather than cut out, so
        // the background does not show through it.
        for (int i = 0; i < 8; ++i) {
            const float a = i * kPi / 4;
            c.Line(cx, cy, cx + std::cos(a) * s * 1.15f, cy + std::sin(a) * s * 1.15f, s * 0.45f, ink);
        }
        c.Disc(cx, cy, s * 0.8f, ink);
        c.Disc(cx, cy, s * 0.35f, kWhite);
        break;
    }
}

void DrawWeatherIcon(Canvas& c, int kind)
{
    // Both directions are scaled from the width, so the canvas has to be about square or the lower
    // parts would be cut off or leave a gap.
    const float w = static_cast<float>(c.width);
    // The number is the digit from the picture's name: 1 sun, 2 sun partly behind a cloud, 3 rain,
    // 4 snow. Other values give the dark cloud with a bolt.
    switch (kind) {
    case 1:
        Sun(c, w / 2, w / 2, w * 0.2f);
        break;
    case 2:
        // The sun goes first so that the cloud, which is drawn later and lies lower to the right,
        // hides part of it.
        Sun(c, w * 0.35f, w * 0.35f, w * 0.14f);
        Cloud(c, w * 0.55f, w * 0.55f, w * 0.4f, 0xFFF2F4F8u);
        break;
    case 3:
        Cloud(c, w / 2, w * 0.4f, w * 0.45f, 0xFFB8C2CEu);
        for (int i = 0; i < 3; ++i)
            c.Line(w * (0.3f + 0.2f * i), w * 0.7f, w * (0.25f + 0.2f * i), w * 0.9f, 1.5f, 0xFF3C7CD8u);
        break;
    case 4:
        Cloud(c, w / 2, w * 0.4f, w * 0.45f, 0xFFD8DEE6u);
        // The term i % 2 lowers the middle flake by 0.06 of the width, which breaks up the
        // straight row.
        for (int i = 0; i < 3; ++i)
            c.Disc(w * (0.3f + 0.2f * i), w * (0.78f + 0.06f * (i % 2)), w * 0.06f, 0xFFFFFFFFu);
        break;
    default:
        Cloud(c, w / 2, w * 0.38f, w * 0.45f, 0xFF8E96A2u);
        c.Polygon({{w * 0.55f, w * 0.5f}, {w * 0.38f, w * 0.75f}, {w * 0.5f, w * 0.75f}, {w * 0.42f, w * 0.97f},
                   {w * 0.66f, w * 0.66f}, {w * 0.53f, w * 0.66f}, {w * 0.62f, w * 0.5f}},
                  0xFFFFD020u);
        break;
    }
}

// Sizes come from the built-in part table, so a picture matches the area the part shows. The lower
// limit of 1 keeps a canvas from being created with no columns; PartHeight does the same for rows.
int PartWidth(int part) { return std::max(1, static_cast<int>(BuiltInUiPart(part).m_iWidth)); }
int PartHeight(int part) { return std::max(1, static_cast<int>(BuiltInUiPart(part).m_iHeight)); }

// Icons of the HUD's option indicators: 0 tool palette, 1 pause, 2 cross
// section, 3 cut-away, 4 camera, 5 overview map.
void DrawIndicatorIcon(Canvas& c, int which, uint32_t ink)
{
    // The icons below use fixed pixel offsets from the centre and do not scale. They reach up to
    // 10 pixels sideways, so the canvas should be more than 20 pixels wide.
    const float cx = c.width / 2.0f, cy = c.height / 2.0f;
    switch (which) {
    case 0:
        // Nine squares of 4 pixels at a pitch of 6 span from -8 to 2 * 6 + 4 - 8 = +8, which
        // centres the grid.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                c.FillRect(static_cast<int>(cx - 8 + i * 6), static_cast<int>(cy - 8 + j * 6), 4, 4, ink);
        break;
    case 1:
        c.FillRect(static_cast<int>(cx - 6), static_cast<int>(cy - 7), 4, 14, ink);
        c.FillRect(static_cast<int>(cx + 2), static_cast<int>(cy - 7), 4, 14, ink);
        break;
    case 2:
        c.Polygon({{cx - 9, cy + 2}, {cx, cy - 5}, {cx + 9, cy + 2}, {cx, cy + 9}}, ink);
        c.Line(cx - 10, cy - 8, cx + 10, cy + 8, 1.5f, 0xFFC11D1Du);
        break;
    case 3:
        c.Polygon({{cx - 9, cy}, {cx, cy - 6}, {cx + 9, cy}, {cx, cy + 6}}, ink);
        c.Line(cx - 10, cy + 4, cx + 10, cy + 4, 1.5f, 0xFFC11D1Du);
        // The slab under the red line is the ink darkened by 30 percent, so the part below the cut
        // stays distinct from the diamond above it.
        c.FillRect(static_cast<int>(cx - 9), static_cast<int>(cy + 5), 18, 3, Mix(ink, 0xFF000000u, 0.3f));
        break;
    case 4:
        c.RoundRect(cx - 9, cy - 5, 14, 11, 2, ink);
        c.Polygon({{cx + 5, cy}, {cx + 10, cy - 5}, {cx + 10, cy + 6}}, ink);
        c.Disc(cx - 2, cy, 2.5f, 0xFF30485Eu);
        break;
    default:
        c.Outline(static_cast<int>(cx - 8), static_cast<int>(cy - 8), 16, 16, ink, 1);
        c.Polygon({{cx - 7, cy + 3}, {cx - 2, cy - 4}, {cx + 3, cy + 1}, {cx + 7, cy - 6}, {cx + 7, cy + 7},
                   {cx - 7, cy + 7}},
                  ink);
        break;
    }
}

// One piece of a framed window's frame in frame style `style`: a title left,
// middle or right piece (a, b, c), the side edges (d, e), the bottom left
// and middle (f, i), the bottom right (g), the resize grip (h) or the label
// plate (k). Sizes are those of the shared parts 1241..1282.
Canvas FramePiece(int style, char k)
{
    // The style is used directly as an index here, without the wrapping of StyleColour, so it must
    // be 0..11. The title parts depend on the same range: left, middle and right pieces start 12
    // parts apart, and style 12 of the left piece would already be 1253, the first middle piece.
    const uint32_t dark = 0xFF000000u | g_FrameColours[style].colour[FRAME_DARK];
    const uint32_t medium = 0xFF000000u | g_FrameColours[style].colour[FRAME_MEDIUM];
    const uint32_t light = Mix(medium, kWhite, 0.45f);
    const uint32_t body = 0xFFF3F6EBu;
    // Builds a title piece from the same horizontal bands for left, middle and right, so
    // neighbouring pieces join without a step: a light top row, the gradient, a dark line and 4
    // rows in the body colour that lead into the window. The flags add the vertical edge on the
    // outer side.
    auto title = [&](int part, bool left, bool right) {
        Canvas c(PartWidth(part), PartHeight(part));
        c.GradientRect(0, 0, c.width, c.height - 4, light, medium);
        c.FillRect(0, c.height - 4, c.width, 4, body);
        c.FillRect(0, 0, c.width, 1, Mix(light, kWhite, 0.5f));
        c.FillRect(0, c.height - 5, c.width, 1, dark);
        if (left) {
            c.FillRect(0, 0, 2, c.height, dark);
            // The highlight beside the left edge begins at row 1 and ends at row height - 6,
            // directly above the dark line at height - 5, so it does not cut through that line.
            c.FillRect(2, 1, 1, c.height - 6, Mix(light, kWhite, 0.5f));
        }
        if (right)
            c.FillRect(c.width - 2, 0, 2, c.height, dark);
        return c;
    };
    switch (k) {
    case 'a':
        return title(1241 + style, true, false);
    case 'b':
        return title(1253 + style, false, false);
    case 'c':
        return title(1265 + style, false, true);
    case 'd':
    case 'e': {
        Canvas c(PartWidth(1277), PartHeight(1277));
        c.FillRect(0, 0, c.width, c.height, body);
        // Left and right edges share the size of part 1277 and differ just in the side that
        // carries the 2-pixel line.
        const int x = k == 'd' ? 0 : c.width - 2;
        c.FillRect(x, 0, 2, c.height, 0xFF6A7A86u);
        return c;
    }
    case 'f':
    case 'i': {
        Canvas c(PartWidth(1279), PartHeight(1279));
        // The lowest 14 rows stay unpainted, so the visible window ends above the picture's
        // bottom. The frame line covers the last two painted rows, height - 16 and height - 15.
        c.FillRect(0, 0, c.width, c.height - 14, body);
        c.FillRect(0, c.height - 16, c.width, 2, 0xFF6A7A86u);
        if (k == 'f')
            c.FillRect(0, 0, 2, c.height - 14, 0xFF6A7A86u);
        return c;
    }
    case 'g':
    case 'h': {
        Canvas c(PartWidth(1281), PartHeight(1281));
        c.FillRect(0, 0, c.width - 14, c.height - 14, body);
        // Here 14 pixels stay free on the right as well as at the bottom. The horizontal line
        // stops at width - 14, where the vertical one ends too, so they meet in a clean outer
        // corner.
        c.FillRect(0, c.height - 16, c.width - 14, 2, 0xFF6A7A86u);
        c.FillRect(c.width - 16, 0, 2, c.height - 14, 0xFF6A7A86u);
        // The grip consists of three parallel diagonals that shrink towards the corner: they span
        // 9, 5 and 1 pixels in each direction. All of them end at width - 18 or height - 18,
        // inside the frame lines.
        if (k == 'h')
            for (int i = 0; i < 3; ++i)
                c.Line(c.width - 27.0f + i * 4, c.height - 18.0f, c.width - 18.0f, c.height - 27.0f + i * 4, 1.2f,
                       0xFF6A7A86u);
        return c;
    }
    default: {  // the label plate of a window's name
        Canvas c(120, 24);
        c.RoundRect(0, 0, 120, 24, 6, medium);
        return c;
    }
    }
}

// Finds the painter for a menu or window picture by its name without folder or extension. Some
// names are compared whole, others by their beginning, after which a letter or digit at a fixed
// position selects the variant, so such names must be long enough for that index. A name that
// matches nothing gets a plain blue 32 x 32 button.
Canvas MenuPicture(const std::string& n)
{
    // Searching backwards from position 0 can match at position 0 alone, so this tests for a
    // prefix without scanning the rest of the name.
    auto starts = [&](const char* p) { return n.rfind(p, 0) == 0; };
    if (n == "menu00") {  // the shadow under the HUD bar (part 2)
        Canvas c(PartWidth(2), PartHeight(2));
        c.GradientRect(0, 0, c.width, c.height, 0x90000000u, 0x00000000u);
        return c;
    }
    if (n == "menu01") {  // the HUD's left cap with the program's name (part 4)
        Canvas c(PartWidth(4), PartHeight(4));
        c.GradientRect(0, 0, c.width, c.height, 0xFF3A6688u, 0xFF1C3347u);
        c.FillRect(0, 0, c.width, 1, 0xFF9CC0DAu);
        c.FillRect(0, c.height - 1, c.width, 1, 0xFF0E1A24u);
        c.FillRect(c.width - 2, 0, 2, c.height, 0xFF0E1A24u);
        c.Text(c.width / 2, 8, "TESSARON", kFaceSans, 17, true, kWhite, Canvas::Centre);
        c.Text(c.width / 2, 28, "BENCH MARK", kFaceSans, 10, true, 0xFFB8D0E4u, Canvas::Centre);
        return c;
    }
    if (n == "menu06") {  // the title-bar shading of the small windows (part 204)
        Canvas c(PartWidth(204), PartHeight(204));
        c.GradientRect(0, 0, c.width, c.height, 0x00FFFFFFu, 0x60B4C4D2u);
        return c;
    }
    if (starts("menu02")) {  // the eight HUD buttons, normal and lit (parts 5..12)
        Canvas c(PartWidth(5), PartHeight(5));
        // A seven-character name is the normal look; one more character after the button letter
        // marks the lit one. The letter itself is at index 6 in both cases.
        const bool lit = n.size() == 8;
        const uint32_t top = lit ? 0xFF5B8DB4u : 0xFF406E92u, bottom = lit ? 0xFF2F5777u : 0xFF223F57u;
        c.GradientRect(0, 0, c.width, c.height, top, bottom);
        c.FillRect(0, 0, c.width, 1, 0xFFA9C8E0u);
        c.FillRect(0, 0, 1, c.height, 0xFF7FA6C6u);
        c.FillRect(1, 0, 1, c.height, 0xFF14283Au);
        c.FillRect(0, c.height - 1, c.width, 1, 0xFF0E1A24u);
        // The icon gets a canvas of its own because DrawMenuIcon centres on the canvas it is
        // given. It is then blended in at (8, 22), and its transparent pixels let the button's
        // gradient show.
        Canvas icon(22, 22);
        DrawMenuIcon(icon, n[6], lit ? 0xFFFFE9A0u : kWhite);
        for (int y = 0; y < icon.height; ++y)
            for (int x = 0; x < icon.width; ++x)
                c.Blend(8 + x, 22 + y, icon.pixels[static_cast<size_t>(y) * icon.width + x]);
        return c;
    }
    if (n == "menu04a") {  // the date, speed and clock panel (part 14)
        Canvas c(PartWidth(14), PartHeight(14));
        c.GradientRect(0, 0, c.width, c.height, 0xFF35607Fu, 0xFF1D3448u);
        c.FillRect(0, 0, c.width, 1, 0xFFA9C8E0u);
        c.FillRect(0, 0, 2, c.height, 0xFF0E1A24u);
        c.FillRect(0, c.height - 1, c.width, 1, 0xFF0E1A24u);
        // Speed gauge track under the date.
        c.RoundRect(6, 35, 104, 8, 4, 0xFF0E1A24u);
        // Ten ticks stand 11 pixels apart from x = 10 to x = 109, within the track that spans 6 to
        // 110. Ticks 0, 3, 6 and 9 are twice as tall as the others.
        for (int i = 0; i <= 9; ++i)
            c.FillRect(10 + i * 11, 30, 1, i % 3 == 0 ? 4 : 2, kPale);
        // Clock dial centred on (138, 23).
        c.Disc(138, 23, 21, 0xFF0E1A24u);
        c.Disc(138, 23, 19.5f, 0xFFF4F8FBu);
        // One mark every 30 degrees, starting at the three o'clock position. Those divisible by 3
        // fall on the quarters and begin further in, at 13.5 instead of 16, so they are longer;
        // the marks share an outer radius of 18, inside the dial's 19.5.
        for (int h = 0; h < 12; ++h) {
            const float a = h * kPi / 6;
            const float r0 = h % 3 == 0 ? 13.5f : 16.0f;
            c.Line(138 + std::cos(a) * r0, 23 + std::sin(a) * r0, 138 + std::cos(a) * 18, 23 + std::sin(a) * 18,
                   h % 3 == 0 ? 2.0f : 1.0f, 0xFF30485Eu);
        }
        return c;
    }
    if (n == "menu04b") {  // the speed gauge's knob (part 15)
        Canvas c(PartWidth(15), PartHeight(15));
        // The dark shape lies under a yellow one inset by a pixel, which leaves a dark outline one
        // pixel wide.
        c.RoundRect(0.5f, 0.5f, c.width - 1.0f, c.height - 1.0f, 4, 0xFF0E1A24u);
        c.RoundRect(1.5f, 1.5f, c.width - 3.0f, c.height - 3.0f, 3, 0xFFFFD45Au);
        c.FillRect(c.width / 2, 3, 1, c.height - 6, 0xFF8A6A10u);
        return c;
    }
    if (n == "am" || n == "pm") {
        Canvas c(32, 16);
        c.RoundRect(0, 0, 32, 16, 4, n == "am" ? 0xFFF0B040u : 0xFF3C4C8Cu);
        c.Text(16, 1, n == "am" ? "AM" : "PM", kFaceSans, 12, true, kWhite, Canvas::Centre);
        return c;
    }
    if (starts("sci")) {  // the HUD's option indicators, three looks each (parts 18..23)
        Canvas c(PartWidth(18), PartHeight(18));
        // Index 4 holds a digit counted from 1 and index 5 the look. A name with '3' and 'a' there
        // gives which = 2 and look = 0: the cross-section icon in its set state.
        const int which = n[4] - '1';
        const int look = n[5] - 'a';  // a: option set, b: normal, c: pointed at
        const uint32_t base = look == 0 ? 0xFF4F9A5Eu : look == 2 ? 0xFF6D98BAu : 0xFF4B6F8Cu;
        // ButtonFace replaces the pixels of its canvas, so the face is made separately, 4 pixels
        // smaller, and blended in at (2, 2). That leaves a margin of 2 pixels around it.
        Canvas face(c.width - 4, c.height - 4, 0);
        // The looks translate to button states: a set option appears pressed (2), a pointed-at one
        // bright (1) and the normal one plain (0).
        ButtonFace(face, base, look == 0 ? 2 : look == 2 ? 1 : 0);
        for (int y = 0; y < face.height; ++y)
            for (int x = 0; x < face.width; ++x)
                c.Blend(2 + x, 2 + y, face.pixels[static_cast<size_t>(y) * face.width + x]);
        DrawIndicatorIcon(c, which, look == 0 ? 0xFFFFF2B0u : kWhite);
        return c;
    }
    if (starts("sign")) {  // the roster's status signs (parts 481..483), at their part size
        Canvas c(PartWidth(481), PartHeight(481));
        const int k = n[5] - '0';
        // Pixel centres run from 0 to width - 1, hence the subtraction: on an odd width int(cx) is
        // exactly the middle column, where the one-pixel strokes of the signs stand.
        const float cx = (c.width - 1) * 0.5f, cy = (c.height - 1) * 0.5f, r = c.width * 0.5f - 0.5f;
        if (k == 1) {
            c.Polygon({{cx, 0.5f}, {float(c.width) - 0.5f, float(c.height) - 1.0f}, {0.5f, float(c.height) - 1.0f}},
                      0xFFFFC020u);
            // The exclamation mark fills rows 3 to 7, leaves row 8 empty and sets its dot in row
            // 9. These rows are fixed and do not follow the size of the part.
            c.FillRect(int(cx), 3, 1, 5, 0xFF202020u);
            c.FillRect(int(cx), 9, 1, 1, 0xFF202020u);
        } else if (k == 2) {
            c.Disc(cx, cy, r, 0xFFD02020u);
            c.FillRect(2, int(cy) - 1, c.width - 4, 2, kWhite);
        } else {
            c.Disc(cx, cy, r, 0xFF2060C0u);
            c.FillRect(int(cx), 2, 1, 1, kWhite);
            c.FillRect(int(cx), 4, 1, 5, kWhite);
        }
        return c;
    }
    if (starts("tiicon")) {  // the train window's two icons (parts 484, 485)
        Canvas c(PartWidth(484), PartHeight(484));
        TrainFront(c, 1, 2, float(c.width) - 2, float(c.height) - 4, n[7] == '1' ? 0xFF2E8B57u : 0xFFC0392Bu);
        return c;
    }
    if (n == "gra04a") {
        Canvas c(64, 64);
        c.RoundRect(2, 2, 60, 60, 8, 0xFFF4F8FBu);
        c.Outline(8, 8, 48, 48, kPale, 1);
        const int hs[5] = {14, 24, 18, 34, 42};
        // Bars hang from computed tops so that their feet share row 54: the tallest, 42, begins at
        // row 12, inside the frame that starts at row 8.
        for (int i = 0; i < 5; ++i)
            c.FillRect(11 + i * 9, 54 - hs[i], 6, hs[i], kBlue);
        c.Line(12, 40, 24, 30, 2, 0xFFC11D1Du);
        c.Line(24, 30, 36, 34, 2, 0xFFC11D1Du);
        c.Line(36, 34, 52, 14, 2, 0xFFC11D1Du);
        return c;
    }
    if (n == "t_box00") {  // the slot badge of the roster and the train windows (parts 420..479)
        Canvas c(PartWidth(420), PartHeight(420));
        c.FillRect(0, 0, c.width, c.height, 0xFFFDFEFFu);
        c.Bevel(0, 0, c.width, c.height, 0xFF7F9AB0u, 0xFFE8F0F6u, 2);
        return c;
    }
    if (starts("num")) {
        Canvas c(16, 24);
        const std::string d(1, n[3]);
        // The dark copy, one pixel to the right and below, comes first so that the white digit
        // lies over its own shadow. The digit is the name's fourth character.
        c.Text(9, 2, d, kFaceSans, 20, true, 0xC0000000u, Canvas::Centre);
        c.Text(8, 1, d, kFaceSans, 20, true, kWhite, Canvas::Centre);
        return c;
    }
    if (n == "close01" || n == "help01" || n == "help01b") {  // title-bar buttons (parts 95, 101, 102, 205)
        Canvas c(12, 12);
        const uint32_t ink = n == "close01" ? 0xFF23303Cu : n == "help01b" ? 0xFF3D5DC7u : 0xFF23303Cu;
        if (n == "close01") {
            c.Line(2, 2, 10, 10, 2.0f, ink);
            c.Line(10, 2, 2, 10, 2.0f, ink);
        } else {
            c.Ring(6, 6, 5.5f, 1.2f, ink);
            c.Text(6, 0, "?", kFaceSans, 10, true, ink, Canvas::Centre);
        }
        return c;
    }
    if (n == "sort") {
        Canvas c(24, 24);
        ButtonFace(c, kBlue, 0);
        Arrow(c, 12, 7, 5, -kPi / 2, kWhite);
        Arrow(c, 12, 17, 5, kPi / 2, kWhite);
        return c;
    }
    if (n == "skip") {
        Canvas c(128, 24);
        ButtonFace(c, 0xFF30485Eu, 0);
        c.Text(54, 3, "\xE3\x82\xB9\xE3\x82\xAD\xE3\x83\x83\xE3\x83\x97 SKIP", kFacePGothic, 14, true, kWhite,
               Canvas::Centre);
        Arrow(c, 110, 12, 5, 0, kWhite);
        Arrow(c, 117, 12, 5, 0, kWhite);
        return c;
    }
    if (n == "turn") {  // rotate: an open circle with an arrowhead
        Canvas c(32, 32);
        ButtonFace(c, kBlue, 0);
        // Twenty short chords of 0.08 kPi each make the arc from -0.35 kPi to 1.25 kPi. That is
        // 288 degrees and leaves a gap of 72.
        for (int i = 0; i < 20; ++i) {
            const float a0 = kPi * (-0.35f + i * 0.08f), a1 = a0 + kPi * 0.08f;
            c.Line(16 + std::cos(a0) * 9, 16 + std::sin(a0) * 9, 16 + std::cos(a1) * 9, 16 + std::sin(a1) * 9,
                   2.5f, kWhite);
        }
        // The head sits on the arc's first end. Its direction is the tangent there, pointing away
        // from the arc: -0.35 kPi - 0.5 kPi = -0.85 kPi. Moving the start of the arc means
        // changing both values.
        Arrow(c, 16 + std::cos(-kPi * 0.35f) * 9, 16 + std::sin(-kPi * 0.35f) * 9, 5, -kPi * 0.85f, kWhite);
        return c;
    }
    if (starts("gricon")) {
        Canvas c(32, 32);
        ButtonFace(c, kBlue, n.back() == '2' ? 1 : 0);
        // Lines at 7, 13, 19 and 25 in both directions form a grid of three by three cells. The
        // 19-pixel outline covers the same span, 7 to 25, and fills the last corner that the
        // 18-pixel lines leave open.
        for (int i = 0; i < 4; ++i) {
            c.FillRect(7 + i * 6, 7, 1, 18, kWhite);
            c.FillRect(7, 7 + i * 6, 18, 1, kWhite);
        }
        c.Outline(7, 7, 19, 19, kWhite, 1);
        return c;
    }
    if (n == "compus" || n == "compus02") {  // the overview's needle (part 108), the compass (part 187)
        // The needle and the compass share one drawing at two sizes, taken as square from the
        // part's width. Most measures follow the radius, and the red half points to the top of the
        // picture.
        const int size = n == "compus" ? PartWidth(108) : PartWidth(187);
        Canvas c(size, size);
        const float m = size / 2.0f, r = m - 1;
        c.Disc(m, m, r, 0xD0F4F8FBu);
        c.Ring(m, m, r, 1.2f, 0xFF30485Eu);
        c.Polygon({{m, m - r + 2}, {m + r * 0.22f, m}, {m - r * 0.22f, m}}, 0xFFC11D1Du);
        c.Polygon({{m, m + r - 2}, {m + r * 0.22f, m}, {m - r * 0.22f, m}}, 0xFF30485Eu);
        c.Disc(m, m, std::max(1.5f, r * 0.12f), kWhite);
        // The letter stands 7 pixels right of the middle so that it does not cover the tip of the
        // red half.
        if (n == "compus02")
            c.Text(static_cast<int>(m) + 7, 1, "N", kFaceSans, 9, true, 0xFFC11D1Du, Canvas::Centre);
        return c;
    }
    if (starts("weather")) {  // weather kinds 0..3 and the forecast arrow (parts 103..107)
        Canvas c(PartWidth(103), PartHeight(103));
        const int k = n[8] - '0';
        // Digit 5 is the forecast arrow; the other digits go on to DrawWeatherIcon unchanged.
        if (k == 5)
            Arrow(c, c.width / 2.0f, c.height / 2.0f, c.width * 0.35f, 0, 0xFF30485Eu);
        else
            DrawWeatherIcon(c, k);
        return c;
    }
    if (n == "vw02") {  // view: an eye
        Canvas c(64, 64);
        ButtonFace(c, kBlue, 0);
        c.Polygon({{8, 32}, {20, 20}, {32, 16}, {44, 20}, {56, 32}, {44, 44}, {32, 48}, {20, 44}}, kWhite);
        c.Disc(32, 32, 10, kInk);
        c.Disc(29, 29, 3, kWhite);
        return c;
    }
    if (starts("cam_con")) {
        Canvas c(32, 32);
        ButtonFace(c, 0xFF30485Eu, 0);
        const int k = n[8] - '0';
        if (k == 1)
            Arrow(c, 16, 14, 8, -kPi / 2, kWhite);
        else if (k == 2 || k == 3) {
            c.Ring(16, 16, 9, 2.5f, kWhite);
            // The two turning buttons mirror each other: x = 9 and x = 23 lie 7 pixels either side
            // of the ring's centre at 16, and the angles lie 0.1 kPi either side of straight down.
            Arrow(c, k == 2 ? 9.0f : 23.0f, 10, 5, k == 2 ? kPi * 0.6f : kPi * 0.4f, kWhite);
        } else {
            c.Ring(14, 14, 8, 2.5f, kWhite);
            c.Line(20, 20, 27, 27, 3, kWhite);
            c.FillRect(10, 13, 9, 2, kWhite);
            // Both magnifiers have the horizontal bar, a minus; the extra vertical bar turns it
            // into a plus for digit 4.
            if (k == 4)
                c.FillRect(13, 10, 2, 9, kWhite);
        }
        return c;
    }
    if (starts("check")) {
        Canvas c(16, 16);
        const int k = n[6] - '0';
        // Digit 2 greys the box and digit 1 adds the green tick; other digits leave it white and
        // empty.
        c.FillRect(1, 1, 14, 14, k == 2 ? 0xFFD0D6DCu : kWhite);
        c.Outline(1, 1, 14, 14, kBlue, 1);
        if (k == 1) {
            c.Line(4, 8, 7, 11, 2, 0xFF2E8B57u);
            c.Line(7, 11, 12, 4, 2, 0xFF2E8B57u);
        }
        return c;
    }
    if (starts("switch")) {
        Canvas c(32, 16);
        const int k = n[8] - 'a';
        // The letter carries two choices. An odd position (b, d) is switched on, with a green
        // track and the knob at the right; from c onwards the knob is tinted. So 'd' gives k = 3:
        // on and tinted.
        const bool on = k % 2 == 1;
        c.RoundRect(0, 0, 32, 16, 8, on ? 0xFF3EA05Au : 0xFF9AA4AEu);
        c.Disc(on ? 24.0f : 8.0f, 8, 6.5f, k >= 2 ? 0xFFFFF4C0u : kWhite);
        return c;
    }
    if (n == "st_plus" || n == "st_minus" || n == "st_size" || n == "arrow") {
        Canvas c(16, 16);
        if (n == "arrow") {
            Arrow(c, 8, 8, 6, 0, kBlue);
            return c;
        }
        c.RoundRect(0, 0, 16, 16, 3, kBlue);
        if (n == "st_size") {
            // Three parallel diagonals, shorter towards the lower right, form the same resize sign
            // as the grip of the window frames.
            for (int i = 0; i < 3; ++i)
                c.Line(4 + i * 4, 13, 13, 4 + i * 4, 1.2f, kWhite);
        } else {
            c.FillRect(3, 7, 10, 2, kWhite);
            if (n == "st_plus")
                c.FillRect(7, 3, 2, 10, kWhite);
        }
        return c;
    }
    if (starts("secr")) {  // the message area of the advisor window: left, middle, right (parts 1211..1213)
        const char k = n[6];
        Canvas c(PartWidth(1211), PartHeight(1211));
        const uint32_t edge = 0xFFB08A3Eu, paper = 0xFFFFFDF6u;
        c.FillRect(0, 0, c.width, c.height, paper);
        c.FillRect(0, 0, c.width, 1, edge);
        c.FillRect(0, c.height - 1, c.width, 1, edge);
        c.FillRect(0, 17, c.width, 1, 0xFFF0E2C4u);
        // Together with the line at row 17 this rules the paper every 16 rows, down to 17 + 6 * 16
        // = 113. The three pieces use the same rows and the same width, so the ruling runs on from
        // one to the next.
        for (int line = 1; line < 7; ++line)
            c.FillRect(0, 17 + line * 16, c.width, 1, 0xFFF0E2C4u);
        if (k == 'a') {
            c.FillRect(0, 0, 1, c.height, edge);
            c.Polygon({{1, 52}, {-6, 60}, {1, 68}}, edge);
        }
        if (k == 'c')
            c.FillRect(c.width - 1, 0, 1, c.height, edge);
        return c;
    }
    if (starts("corner")) {  // rounded box corners, 12 styles, plain and again (parts 1217..1240)
        // Characters 6 and 7 are the style number, so "corner07" gives 7. std::stoi throws if no
        // digit stands there, so the table's names must keep this form.
        const int style = std::stoi(n.substr(6, 2));
        Canvas c(16, 16);
        const uint32_t col = StyleColour(style);
        // Both shapes are larger than the 16-pixel canvas, so just their upper left corner falls
        // inside it. The white one is moved by one pixel, which leaves a coloured border one pixel
        // wide along the top, the left and the curve between them.
        c.RoundRect(0, 0, 32, 32, 4, col);
        c.RoundRect(1, 1, 32, 32, 3, kWhite);
        return c;
    }
    if (starts("win")) {
        // Two digits give the style and the next letter the piece: "win03a" is the left title
        // piece in style 3. Numbers from 50 do not name a frame style and must be caught before
        // FramePiece uses the value as an index.
        const int style = std::stoi(n.substr(3, 2));
        const char k = n[5];
        if (style >= 50) {  // the pieces of the full game's message windows
            const uint32_t col = 0xFF2F7F8Fu;
            Canvas c(64, 64);
            c.RoundRect(0, 0, 64, 64, 12, 0xF0FFFFFFu);
            c.RoundRect(2, 2, 60, 60, 10, Mix(col, kWhite, 0.85f));
            if (k == 'b')
                c.Line(8, 56, 56, 56, 2, col);
            if (n == "win53a")
                Arrow(c, 32, 32, 10, kPi / 2, col);
            return c;
        }
        return FramePiece(style, k);
    }
    Canvas c(32, 32);
    ButtonFace(c, kBlue, 0);
    return c;
}

// --- Weather overlays ---------------------------------------------------------

// One soft snow flake: a bright core fading out.
void SnowFlake(Canvas& c, float x, float y, float r)
{
    // The discs go from large and faint to small and bright, so the core at 0.4 r ends up on top.
    c.Disc(x, y, r, 0x50FFFFFFu);
    c.Disc(x, y, r * 0.7f, 0x90FFFFFFu);
    c.Disc(x, y, r * 0.4f, 0xF0FFFFFFu);
}

// One rain streak: a thin line whose tail fades upwards.
void RainStreak(Canvas& c, float x, float y, float length, float width)
{
    const int steps = 8;
    for (int i = 0; i < steps; ++i) {
        const float t0 = float(i) / steps, t1 = float(i + 1) / steps;
        // Alpha follows the lower end of each of the eight pieces: 58 for the top one and 190 for
        // the bottom one. The argument y is therefore the faint upper end of the streak, and its
        // bright end lies length pixels below.
        const uint32_t alpha = uint32_t(40 + 150 * t1);
        c.Line(x, y + length * t0, x, y + length * t1, width, alpha << 24 | 0xD8E6F5u);
    }
}

// The particle pictures of the rain and snow field: a single flake
// (16 x 16) or streak (8 x 256) for the far particles, and a falling group
// of 4 or 8 flakes or streaks (64 x 256) for the near ones.
Canvas PrecipitationPicture(bool snow, int density)
{
    // A density of 0 or 1 gives the single particle. The flake of radius 6 keeps 2 pixels free in
    // its 16 x 16 picture, and the streak runs from row 40 to row 240 of 256.
    if (density <= 1) {
        if (snow) {
            Canvas c(16, 16);
            SnowFlake(c, 8, 8, 6);
            return c;
        }
        Canvas c(8, 256);
        RainStreak(c, 4, 40, 200, 1.6f);
        return c;
    }
    Canvas c(64, 256);
    // Kind and density both enter the seed, so the group pictures differ from each other yet come
    // out the same on each run.
    uint32_t seed = (snow ? 1234u : 4321u) + uint32_t(density);
    auto next = [&seed]() {
        // A linear congruential generator that relies on unsigned arithmetic wrapping at 32 bits.
        // Its low bits repeat after short periods, so the result is taken from bits 8 to 23.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFF;
    };
    for (int i = 0; i < density; ++i) {
        // Spread over the picture's height so a group reads as many
        // particles, not one cluster.
        const float x = 6.0f + float(next() % 52);
        // Each particle is centred in its own band of 256 / density rows and then shifted by -12
        // to +11. With density 4 the first centre is row 32, giving 20 to 43. The cast to int must
        // come before the subtraction, or a small unsigned value would wrap to a huge one.
        const float y = 256.0f * (float(i) + 0.5f) / float(density) + float(int(next() % 24) - 12);
        if (snow) {
            // Radii range from 2.5 to just under 5, so the limits 6 and 250 keep a flake from
            // being cut at the top or bottom edge.
            SnowFlake(c, x, std::clamp(y, 6.0f, 250.0f), 2.5f + float(next() % 100) / 40.0f);
        } else {
            const float length = 40.0f + float(next() % 50);
            // RainStreak takes the upper end, so half the length is subtracted from the centre.
            // The upper limit of 255 - length keeps the bright lower end in the picture; lengths
            // are 40 to 89, so the limits never cross.
            RainStreak(c, x, std::clamp(y - length / 2, 0.0f, 255.0f - length), length, 1.3f);
        }
    }
    return c;
}

// --- Opening, result panel and cards -------------------------------------------

void Emblem(Canvas& c, float cx, float cy, float r)
{
    // The layers build on each other: the shadow offset to the lower right, the dark disc, the
    // gold rim, then the track and the letter. The measures apart from the shadow's offset scale
    // with r.
    c.Disc(cx + 3, cy + 4, r, kShadow);
    c.Disc(cx, cy, r, 0xFF1E3E5Cu);
    c.Ring(cx, cy, r, r * 0.08f, 0xFFE0C060u);
    // A track curving through the emblem and a train on it.
    for (int i = 0; i < 9; ++i) {
        // Nine sleepers spread from 0.15 kPi to 0.87 kPi, which is the lower half because rows
        // count downwards. They reach from 0.48 r to 0.72 r, past both rails at 0.54 r and 0.66 r,
        // and are drawn first so the rails lie on them.
        const float a = kPi * (0.15f + i * 0.09f);
        c.Line(cx + std::cos(a) * r * 0.48f, cy + std::sin(a) * r * 0.48f, cx + std::cos(a) * r * 0.72f,
               cy + std::sin(a) * r * 0.72f, r * 0.04f, 0xFF8A6A4Au);
    }
    c.Ring(cx, cy, r * 0.66f, r * 0.03f, 0xFFD8D8D8u);
    c.Ring(cx, cy, r * 0.54f, r * 0.03f, 0xFFD8D8D8u);
    c.Text(static_cast<int>(cx), static_cast<int>(cy - r * 0.42f), "T", kFaceSans, static_cast<int>(r * 0.8f), true,
           0xFFE0C060u, Canvas::Centre);
}

// Chooses a painter by the file's base name for the opening, the result panel and the cloud
// layers. Sizes and positions are fixed, because several of these pictures are laid side by side
// or over each other on screen. An unknown name yields an untouched 64 x 64 canvas, which is still
// saved.
Canvas OpeningPicture(const std::string& base)
{
    // The order matches the final digit of the title_logo_c names, counted from 1. The first
    // column holds the large Japanese caption and the second the English heading.
    const char* kFeatures[7][2] = {
        {"\xE9\x89\x84\xE9\x81\x93", "Railway"},                                      // 鉄道
        {"\xE9\x83\xBD\xE5\xB8\x82", "City"},                                         // 都市
        {"\xE5\xAD\xA3\xE7\xAF\x80", "Seasons"},                                      // 季節
        {"\xE5\xA4\xA9\xE5\x80\x99", "Weather"},                                      // 天候
        {"\xE6\x98\xBC\xE3\x81\xA8\xE5\xA4\x9C", "Day & Night"},                      // 昼と夜
        {"\xE8\x8A\xB1\xE7\x81\xAB", "Fireworks"},                                    // 花火
        {"\xE3\x83\x99\xE3\x83\xB3\xE3\x83\x81\xE3\x83\x9E\xE3\x83\xBC\xE3\x82\xAF", "Benchmark"},  // ベンチマーク
    };
    // logo_b01..03 are the benchmark's logo: the result panel's header and
    // the logo window shown through every run.
    if (base == "logo_b01") {
        Canvas c(256, 128);
        Emblem(c, 64, 64, 52);
        c.Text(122, 34, "TESSARON", kFaceSans, 21, true, 0xFF1E3E5Cu);
        c.FillRect(122, 64, 124, 3, 0xFFE0C060u);
        c.Text(126, 72, "BENCH", kFaceSans, 30, true, 0xFF4B799Eu);
        return c;
    }
    if (base == "logo_b02") {
        // The banner keeps above row 85, where the panel lays its upper bar.
        Canvas c(512, 128);
        c.GradientRect(0, 6, 512, 72, 0xFF2E5A80u, 0xFF1E3E5Cu);
        c.FillRect(0, 6, 512, 3, 0xFFE0C060u);
        c.FillRect(0, 76, 512, 3, 0xFFE0C060u);
        // 鉄道と都市の 3D ベンチマーク
        c.Text(256, 12,
               "\xE9\x89\x84\xE9\x81\x93\xE3\x81\xA8\xE9\x83\xBD\xE5\xB8\x82\xE3\x81\xAE 3D "
               "\xE3\x83\x99\xE3\x83\xB3\xE3\x83\x81\xE3\x83\x9E\xE3\x83\xBC\xE3\x82\xAF",
               kFacePGothic, 28, true, kWhite, Canvas::Centre);
        c.Text(256, 46, "RAILWAY & CITY BENCHMARK", kFaceSans, 20, true, 0xFFE0C060u, Canvas::Centre);
        return c;
    }
    if (base == "logo_b03") {
        Canvas c(64, 128);
        // Rows 6 to 79 and the two gold strips match those of logo_b02, so the point continues the
        // banner's shape. The strips end at x = 40, where the slanted edges begin.
        c.Polygon({{0, 6}, {40, 6}, {60, 42}, {40, 79}, {0, 79}}, 0xFF1E3E5Cu);
        c.FillRect(0, 6, 40, 3, 0xFFE0C060u);
        c.FillRect(0, 76, 40, 3, 0xFFE0C060u);
        return c;
    }
    // The card lays the three 256-pixel squares 132 and 113 pixels apart
    // (emblem, name, feature card), so each keeps its picture in its own
    // left part and the row reads emblem - name - card once all are shown;
    // the band of logo_a02 runs below them from row 211.
    if (base == "title_logo_a") {
        Canvas c(256, 256);
        Emblem(c, 64, 118, 60);
        return c;
    }
    if (base == "title_logo_b") {
        Canvas c(256, 256);
        c.Text(58, 78, "TESSARON", kFaceSans, 22, true, 0xFF1E3E5Cu, Canvas::Centre);
        c.FillRect(10, 110, 96, 3, 0xFFE0C060u);
        c.Text(58, 120, "BENCH", kFaceSans, 26, true, 0xFF4B799Eu, Canvas::Centre);
        return c;
    }
    if (base.rfind("title_logo_c", 0) == 0) {
        // The digit must be 1 to 7 to stay inside the feature table. Name title_logo_c3 gives k =
        // 2, the seasons card, in frame colour 3; adding 1 passes over style 0.
        const int k = base.back() - '1';
        Canvas c(256, 256);
        c.RoundRect(12, 46, 216, 150, 24, 0xE0FFFFFFu);
        c.RoundRect(12, 46, 216, 52, 24, StyleColour(k + 1));
        // The coloured header is a rounded box from row 46 to row 98. This rectangle fills its
        // lower 24 rows, 74 to 98, squaring the bottom corners so that the header meets the white
        // card in a straight line.
        c.FillRect(12, 74, 216, 24, StyleColour(k + 1));
        c.Text(120, 54, kFeatures[k][1], kFaceSans, 30, true, kWhite, Canvas::Centre);
        c.Text(120, 116, kFeatures[k][0], kFacePGothic, 48, true, 0xFF1E3E5Cu, Canvas::Centre);
        return c;
    }
    if (base == "logo_a02") {
        // A band across the screen; logo_a03 continues it past the right edge.
        Canvas c(1024, 64);
        c.FillRect(0, 8, 1024, 44, 0xC01E3E5Cu);
        c.FillRect(0, 8, 1024, 2, 0xFFE0C060u);
        c.FillRect(0, 50, 1024, 2, 0xFFE0C060u);
        c.Text(512, 14, "RAILWAY & CITY 3D BENCHMARK", kFaceSans, 28, true, kWhite, Canvas::Centre);
        return c;
    }
    if (base == "logo_a03") {
        Canvas c(128, 64);
        // Uses the rows 8 to 52, the translucent blue and the 2-pixel gold strips of logo_a02, so
        // the band runs on and closes in a point. Change the two pictures together.
        c.Polygon({{0, 8}, {84, 8}, {105, 30}, {84, 52}, {0, 52}}, 0xC01E3E5Cu);
        c.FillRect(0, 8, 84, 2, 0xFFE0C060u);
        c.FillRect(0, 50, 84, 2, 0xFFE0C060u);
        return c;
    }
    if (base == "cloud01" || base == "cloud02") {
        // cloud01: the sky the opening starts from, covering the whole
        // picture; cloud02: loose clouds drifting in front of it.
        const bool sky = base == "cloud01";
        // The sky layer gets a gradient below its clouds; the other one stays transparent between
        // them so that what lies behind remains visible.
        Canvas c(812, 490);
        if (sky)
            c.GradientRect(0, 0, 812, 490, 0xFF6FA8DCu, 0xFFDCEBF7u);
        uint32_t seed = sky ? 77u : 99u;
        auto next = [&seed]() {
            seed = seed * 1103515245u + 12345u;
            return (seed >> 8) & 0xFFFF;
        };
        const int count = sky ? 45 : 40;
        for (int i = 0; i < count; ++i) {
            // The draws must stay in this order, x, y and then the radius: adding or moving a call
            // to next() shifts the whole sequence and rearranges the clouds. Radii are 30 to 119
            // for the sky and 30 to 89 for the loose clouds.
            const float x = static_cast<float>(next() % 812), y = static_cast<float>(next() % 490);
            const float r = static_cast<float>(30 + next() % (sky ? 90 : 60));
            const uint32_t a = sky ? 0x38FFFFFFu : 0x30FFFFFFu;
            // Three faint discs overlap into one puff, and the low alpha lets the middle build up
            // while the edges stay thin.
            c.Disc(x, y, r, a);
            c.Disc(x + r * 0.4f, y - r * 0.15f, r * 0.7f, a);
            c.Disc(x - r * 0.4f, y + r * 0.1f, r * 0.6f, a);
        }
        return c;
    }
    return Canvas(64, 64);
}

// The texts of one event card. EventCard draws the two captions, the English one in the coloured
// header and the Japanese one large below it; both are needed, as neither is checked for null.
struct EventCardText {
    const char* name;
    const char* japanese;
    const char* english;
};

// Found by position, not by name: entry k belongs to the picture row UI_ROW_EVENT_FIRST + 1 + k.
// The order must therefore follow the picture table, and the event rows after the first may not
// outnumber the 17 entries.
const EventCardText kEventCards[] = {
    {"FUND_1000", "\xE8\xB3\x87\xE9\x87\x91 1,000\xE5\x84\x84\xE5\x86\x86\xE9\x81\x94\xE6\x88\x90",
     "FUNDS REACHED 100 BILLION"},
    {"FUND_2000", "\xE8\xB3\x87\xE9\x87\x91 2,000\xE5\x84\x84\xE5\x86\x86\xE9\x81\x94\xE6\x88\x90",
     "FUNDS REACHED 200 BILLION"},
    {"FUND_5000", "\xE8\xB3\x87\xE9\x87\x91 5,000\xE5\x84\x84\xE5\x86\x86\xE9\x81\x94\xE6\x88\x90",
     "FUNDS REACHED 500 BILLION"},
    {"FUND_10000", "\xE8\xB3\x87\xE9\x87\x91 1\xE5\x85\x86\xE5\x86\x86\xE9\x81\x94\xE6\x88\x90",
     "FUNDS REACHED 1 TRILLION"},
    {"RAIL_500", "\xE7\xB7\x9A\xE8\xB7\xAF 500km \xE9\x81\x94\xE6\x88\x90", "500 KM OF TRACK"},
    {"RAIL_1000", "\xE7\xB7\x9A\xE8\xB7\xAF 1,000km \xE9\x81\x94\xE6\x88\x90", "1,000 KM OF TRACK"},
    {"RAIL_2000", "\xE7\xB7\x9A\xE8\xB7\xAF 2,000km \xE9\x81\x94\xE6\x88\x90", "2,000 KM OF TRACK"},
    {"RAIL_3000", "\xE7\xB7\x9A\xE8\xB7\xAF 3,000km \xE9\x81\x94\xE6\x88\x90", "3,000 KM OF TRACK"},
    {"RAIL_4000", "\xE7\xB7\x9A\xE8\xB7\xAF 4,000km \xE9\x81\x94\xE6\x88\x90", "4,000 KM OF TRACK"},
    {"RAIL_5000", "\xE7\xB7\x9A\xE8\xB7\xAF 5,000km \xE9\x81\x94\xE6\x88\x90", "5,000 KM OF TRACK"},
    {"RAIL_10000", "\xE7\xB7\x9A\xE8\xB7\xAF 10,000km \xE9\x81\x94\xE6\x88\x90", "10,000 KM OF TRACK"},
    {"CITY_10", "\xE4\xBA\xBA\xE5\x8F\xA3 10\xE4\xB8\x87\xE4\xBA\xBA\xE7\xAA\x81\xE7\xA0\xB4",
     "POPULATION 100,000"},
    {"CITY_20", "\xE4\xBA\xBA\xE5\x8F\xA3 20\xE4\xB8\x87\xE4\xBA\xBA\xE7\xAA\x81\xE7\xA0\xB4",
     "POPULATION 200,000"},
    {"CITY_50", "\xE4\xBA\xBA\xE5\x8F\xA3 50\xE4\xB8\x87\xE4\xBA\xBA\xE7\xAA\x81\xE7\xA0\xB4",
     "POPULATION 500,000"},
    {"CITY_100", "\xE4\xBA\xBA\xE5\x8F\xA3 100\xE4\xB8\x87\xE4\xBA\xBA\xE7\xAA\x81\xE7\xA0\xB4",
     "POPULATION 1,000,000"},
    {"SHINKANSEN", "\xE6\x96\xB0\xE5\xB9\xB9\xE7\xB7\x9A\xE9\x96\x8B\xE9\x80\x9A", "BULLET TRAIN LINE OPENED"},
    {"LINEAR", "\xE3\x83\xAA\xE3\x83\x8B\xE3\x82\xA2\xE9\x96\x8B\xE9\x80\x9A", "MAGLEV LINE OPENED"},
};

// Paints one card from its texts and picks the colours from its position. The header uses
// StyleColour(index) and the train a colour three styles further on, so the two differ; beyond 11
// the styles start again, index 12 giving the same colours as index 0.
Canvas EventCard(const EventCardText& e, int index)
{
    Canvas c(1024, 256);
    // The shadow is the card's own shape, 4 pixels to the right and 6 down, and has to be drawn
    // before the card.
    c.RoundRect(8, 16, 1008, 224, 28, 0x60000000u);
    c.RoundRect(4, 10, 1008, 224, 28, 0xF0FFFFFFu);
    c.RoundRect(4, 10, 1008, 60, 28, StyleColour(index));
    // Squares the lower corners of the rounded header: it spans rows 10 to 70, and this fills 44
    // to 70.
    c.FillRect(4, 44, 1008, 26, StyleColour(index));
    c.Text(512, 22, e.english, kFaceSans, 34, true, kWhite, Canvas::Centre);
    c.Text(512, 110, e.japanese, kFacePGothic, 64, true, 0xFF1E3E5Cu, Canvas::Centre);
    Sun(c, 90, 150, 26);
    TrainFront(c, 900, 100, 70, 90, StyleColour(index + 3));
    return c;
}

// The heading picture for the event cards. The line is written twice, first in translucent black
// and then in gold, 2 pixels further left and up, so the first copy shows as a drop shadow; both
// strings must stay identical.
Canvas Congratulations()
{
    Canvas c(1024, 128);
    c.Text(514, 10, "\xE3\x81\x8A\xE3\x82\x81\xE3\x81\xA7\xE3\x81\xA8\xE3\x81\x86\xE3\x81\x94\xE3\x81\x96\xE3\x81\x84"
                    "\xE3\x81\xBE\xE3\x81\x99\xEF\xBC\x81",
           kFacePGothic, 60, true, 0x80000000u, Canvas::Centre);
    c.Text(512, 8, "\xE3\x81\x8A\xE3\x82\x81\xE3\x81\xA7\xE3\x81\xA8\xE3\x81\x86\xE3\x81\x94\xE3\x81\x96\xE3\x81\x84"
                   "\xE3\x81\xBE\xE3\x81\x99\xEF\xBC\x81",
           kFacePGothic, 60, true, 0xFFE0A020u, Canvas::Centre);
    c.Text(512, 82, "CONGRATULATIONS!", kFaceSans, 34, true, 0xFFFFFFFFu, Canvas::Centre);
    return c;
}

// Staff roll: the left column holds the roles, the right the names.
Canvas StaffPicture(int row, bool names)
{
    // One height for each of the five rows of the roll. Roles and names of a row take the same
    // height, so the two columns stay level as they move.
    static const int kHeights[5] = {1024, 1024, 256, 1024, 512};
    static const char* kRoles[5][4][2] = {
        {{"\xE3\x83\x97\xE3\x83\xAD\xE3\x83\x87\xE3\x83\xA5\xE3\x83\xBC\xE3\x82\xB5\xE3\x83\xBC", "Producer"},
         {"\xE3\x83\x87\xE3\x82\xA3\xE3\x83\xAC\xE3\x82\xAF\xE3\x82\xBF\xE3\x83\xBC", "Director"},
         {"\xE3\x83\x97\xE3\x83\xAD\xE3\x82\xB0\xE3\x83\xA9\xE3\x83\xA0", "Programming"},
         {"\xE3\x82\xB0\xE3\x83\xA9\xE3\x83\x95\xE3\x82\xA3\xE3\x83\x83\xE3\x82\xAF", "Graphics"}},
        {{"\xE3\x82\xB5\xE3\x82\xA6\xE3\x83\xB3\xE3\x83\x89", "Sound"},
         {"\xE9\x9F\xB3\xE6\xA5\xBD", "Music"},
         {"\xE3\x83\x87\xE3\x83\xBC\xE3\x82\xBF", "Data"},
         {"\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88", "Testing"}},
        {{"\xE5\x8D\x94\xE5\x8A\x9B", "Thanks"}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}},
        {{"\xE5\xBA\x83\xE5\xA0\xB1", "Publicity"},
         {"\xE3\x83\x9E\xE3\x83\x8B\xE3\x83\xA5\xE3\x82\xA2\xE3\x83\xAB", "Manual"},
         {"\xE3\x82\xB5\xE3\x83\x9D\xE3\x83\xBC\xE3\x83\x88", "Support"},
         {"\xE7\xB7\x8F\xE6\x8B\xAC", "Supervision"}},
        {{"\xE5\x88\xB6\xE4\xBD\x9C", "Presented by"}, {nullptr, nullptr}, {nullptr, nullptr}, {nullptr, nullptr}},
    };
    const int h = kHeights[row];
    Canvas c(names ? 1024 : 512, h);
    for (int k = 0; k < 4; ++k) {
        if (!kRoles[row][k][0])
            continue;
        // Both columns compute the same y for entry k, which keeps a role beside its name. In the
        // 1024-pixel pictures the entries start at 40, 280, 520 and 760; the shorter ones use a
        // pitch of 110 so that a second entry would still fit in 256.
        const int y = 40 + k * (h >= 1024 ? 240 : 110);
        if (!names) {
            // Roles end at x = 480 of 512 and names begin at x = 40 of their own picture, so the
            // texts face each other across a gap when the pictures stand side by side.
            c.Text(480, y, kRoles[row][k][0], kFacePGothic, 36, true, 0xFFFFE6A0u, Canvas::Right);
            c.Text(480, y + 46, kRoles[row][k][1], kFaceSans, 24, false, 0xFFE0E8F0u, Canvas::Right);
        } else if (row == 4) {
            c.Text(40, y, "KESTRIL", kFaceSans, 64, true, kWhite);
            c.Text(40, y + 80, "Tessaron Bench Team", kFaceSans, 36, false, 0xFFE0E8F0u);
        } else {
            // Four letters are set aside for each row, which keeps them distinct: row 0 takes A to
            // D, row 1 E to H, row 2 just I, and row 3 M to P. The remainder keeps the letter
            // within A to Z.
            const std::string team = std::string("Tessaron Team ") + static_cast<char>('A' + (row * 4 + k) % 26);
            c.Text(40, y + 10, team, kFaceSans, 36, false, kWhite);
        }
    }
    return c;
}

// --- Secretary faces ----------------------------------------------------------

Canvas Face(int face, int expression)
{
    // Hair and suit colours are looked up by face number, so it must be 0 to 7. More faces need
    // entries in both tables.
    static const uint32_t kHair[8] = {0xFF2A1E16u, 0xFF6A3A1Au, 0xFF1C1C28u, 0xFFB07830u,
                                      0xFF4A2A3Au, 0xFF3A2A1Au, 0xFF8A4A2Au, 0xFF202020u};
    static const uint32_t kSuit[8] = {0xFF2E4A6Eu, 0xFF5A2E4Au, 0xFF2E5A3Eu, 0xFF4A4A5Au,
                                      0xFF6E4A2Eu, 0xFF2E3E6Eu, 0xFF5A5A2Eu, 0xFF3E2E5Au};
    Canvas c(128, 128);
    // The suit reaches to row 140 on a canvas of 128 rows. Its rounded lower corners fall outside,
    // and the shoulders run straight off the bottom edge.
    c.RoundRect(24, 100, 80, 40, 20, kSuit[face]);
    c.Polygon({{56, 100}, {72, 100}, {64, 118}}, kWhite);
    // Order makes the head: the hair disc, the face over it, then the fringe over the forehead.
    // The eyes and mouth follow, since the face would cover them.
    c.Disc(64, 56, 40, kHair[face]);                 // hair behind
    c.RoundRect(34, 30, 60, 70, 28, 0xFFF6D6BCu);     // face
    c.RoundRect(30, 16, 68, 26, 14, kHair[face]);     // fringe
    // Odd faces get long strands at both sides, a second difference besides colour.
    if (face % 2 == 1) {
        c.RoundRect(24, 30, 12, 50, 6, kHair[face]);
        c.RoundRect(92, 30, 12, 50, 6, kHair[face]);
    }
    const uint32_t eye = 0xFF30201Au;
    switch (expression) {
    case 1:  // smile: closed eyes as arcs
        c.Line(46, 60, 52, 56, 2, eye);
        c.Line(52, 56, 58, 60, 2, eye);
        c.Line(70, 60, 76, 56, 2, eye);
        c.Line(76, 56, 82, 60, 2, eye);
        c.Polygon({{54, 78}, {74, 78}, {64, 88}}, 0xFFC0504Au);
        break;
    case 2:  // surprised
        c.Disc(52, 58, 5, eye);
        c.Disc(76, 58, 5, eye);
        c.Disc(64, 82, 4, 0xFFC0504Au);
        break;
    case 3:  // troubled
        c.Disc(52, 60, 3.5f, eye);
        c.Disc(76, 60, 3.5f, eye);
        c.Line(45, 50, 57, 53, 2, kHair[face]);
        c.Line(83, 50, 71, 53, 2, kHair[face]);
        c.Line(56, 84, 72, 82, 2, 0xFFA04040u);
        break;
    default:  // normal
        c.Disc(52, 60, 4, eye);
        c.Disc(76, 60, 4, eye);
        c.Line(56, 82, 72, 82, 2, 0xFFA04040u);
        break;
    }
    // The blush is translucent and comes after the expression, so it tints the cheeks in all four
    // expressions alike.
    c.Disc(46, 70, 4, 0x40FF6060u);
    c.Disc(82, 70, 4, 0x40FF6060u);
    return c;
}

// --- Loading screen -----------------------------------------------------------

Canvas LoadingTile(int k)
{
    // Three tables describe the scenes: the sky's upper and lower colour and the ground. The tile
    // number indexes them directly and must be 0 to 5.
    static const uint32_t kSkyTop[6] = {0xFFF4B880u, 0xFF5AA0E0u, 0xFF78B8F0u, 0xFFE07848u, 0xFF141C3Cu, 0xFFB8C8D8u};
    static const uint32_t kSkyLow[6] = {0xFFFCE6C8u, 0xFFCDE6F8u, 0xFFE0F0FCu, 0xFFF8C890u, 0xFF34406Cu, 0xFFE8EEF4u};
    static const uint32_t kGround[6] = {0xFF7FA860u, 0xFF6FA850u, 0xFF3C7CB8u, 0xFF8A8A50u, 0xFF1E2A24u, 0xFFF4F8FCu};
    Canvas c(256, 256);
    c.GradientRect(0, 0, 256, 160, kSkyTop[k], kSkyLow[k]);
    c.FillRect(0, 160, 256, 96, kGround[k]);
    if (k == 4) {
        // Multiplying by 73 and taking the remainder scatters the stars without a random
        // generator. As 73 is odd, the 40 columns are all different, and rows below 140 keep the
        // stars above the horizon at 160.
        for (int i = 0; i < 40; ++i)
            c.Disc(static_cast<float>((i * 73) % 256), static_cast<float>((i * 41) % 140), 0.8f, 0xFFFFFFE0u);
        c.Disc(200, 40, 14, 0xFFFFF4C0u);
    } else {
        // Tile 3 has its sun low on the left, at (60, 120), as in the evening; the other day
        // scenes have it high on the right.
        Sun(c, k == 3 ? 60.0f : 200.0f, k == 3 ? 120.0f : 46.0f, 14);
        Cloud(c, 80, 50, 50, 0xE0FFFFFFu);
    }
    // City skyline.
    for (int i = 0; i < 9; ++i) {
        // Remainders give the buildings uneven sizes, 18 to 29 wide and 30 to 86 high. Building 1
        // is 18 + 7 = 25 wide and 30 + 37 = 67 high, so it stands at x = 37 with its roof in row
        // 93. At a pitch of 27 the widest one is slightly overlapped by its neighbour.
        const int bw = 18 + (i * 7) % 12, bh = 30 + (i * 37) % 60;
        const int bx = 10 + i * 27;
        c.FillRect(bx, 160 - bh, bw, bh, k == 4 ? 0xFF2A3048u : Mix(0xFF8090A8u, kSkyLow[k], 0.3f));
        // Both limits leave room for a whole window of 3 x 4 pixels, so none crosses the right
        // wall or the ground line at row 160.
        for (int wy = 160 - bh + 5; wy < 156; wy += 8)
            for (int wx = bx + 3; wx < bx + bw - 3; wx += 6)
                c.FillRect(wx, wy, 3, 4, k == 4 ? 0xFFFFE080u : 0x80FFFFFFu);
    }
    if (k == 2) {  // sea with a ship
        // The sea is painted before the track, which therefore crosses in front of it. It starts
        // at row 170 and leaves a strip of the ground colour at the foot of the city.
        c.GradientRect(0, 170, 256, 86, 0xFF3C7CB8u, 0xFF1E4A80u);
        c.Polygon({{150, 196}, {210, 196}, {200, 210}, {158, 210}}, 0xFFF0F0F0u);
        c.FillRect(168, 186, 24, 10, 0xFFD04040u);
    }
    // Track and a train.
    c.FillRect(0, 214, 256, 10, 0xFF8A7A6Au);
    // Sleepers come after the ballast and before the rails, so the rails at rows 215 and 221 run
    // across them unbroken.
    for (int x = 2; x < 256; x += 8)
        c.FillRect(x, 214, 3, 10, 0xFF5A4A3Au);
    c.FillRect(0, 215, 256, 2, 0xFFD0D0D0u);
    c.FillRect(0, 221, 256, 2, 0xFFD0D0D0u);
    const uint32_t body = StyleColour(k + 1);
    for (int car = 0; car < 3; ++car) {
        // Cars of 60 pixels at a pitch of 64 leave gaps of 4 between them. Their lower edge, 186 +
        // 28 = 214, rests on the upper edge of the track.
        const int x0 = 30 + car * 64;
        c.RoundRect(static_cast<float>(x0), 186, 60, 28, 6, body);
        for (int w = 0; w < 5; ++w)
            c.FillRect(x0 + 5 + w * 11, 192, 8, 8, 0xFFBFE0F8u);
        c.FillRect(x0, 206, 60, 2, kWhite);
    }
    // Snow is drawn after the train so that it falls in front of the scene, and just the white
    // frame comes later.
    if (k == 5)
        for (int i = 0; i < 80; ++i)
            c.Disc(static_cast<float>((i * 97) % 256), static_cast<float>((i * 59) % 200), 1.2f, 0xE0FFFFFFu);
    c.Outline(0, 0, 256, 256, 0xFFFFFFFFu, 3);
    return c;
}

// Draws the ring for the waiting sign. Alpha rises by 16 from dot to dot, from 40 at the right to
// 40 + 11 * 16 = 216, clockwise round the circle, so the jump between the last and the first dot
// marks where it leads. The dots reach 88 + 12 = 100 pixels from the centre and stay inside at any
// rotation.
Canvas WaitSymbol()
{
    // Twelve dots on a ring, fading round; drawn black with their alpha.
    Canvas c(256, 256);
    for (int i = 0; i < 12; ++i) {
        const float a = i * kPi / 6;
        const uint32_t alpha = 40 + i * 16;
        c.Disc(128 + std::cos(a) * 88, 128 + std::sin(a) * 88, 12, (alpha << 24) | 0xFFFFFFu);
    }
    return c;
}

// Two lines of loading text, both starting at x = 70; the part to the left of them stays empty.
Canvas WaitBand()
{
    Canvas c(256, 64);
    c.Text(70, 10, "\xE8\xAA\xAD\xE3\x81\xBF\xE8\xBE\xBC\xE3\x81\xBF\xE4\xB8\xAD", kFacePGothic, 20, true, kWhite);
    c.Text(70, 36, "NOW LOADING...", kFaceSans, 16, true, kWhite);
    return c;
}

// Puts the name and the subtitle on one line: the first starts at x = 4 and the second at x = 262,
// so a longer or larger name would run into it.
Canvas LoadingLogo()
{
    Canvas c(512, 32);
    c.Text(4, 2, "TESSARON BENCH", kFaceSans, 26, true, kWhite);
    c.Text(262, 8, "\xE9\x89\x84\xE9\x81\x93\xE3\x81\xA8\xE9\x83\xBD\xE5\xB8\x82\xE3\x81\xAE 3D "
                   "\xE3\x83\x99\xE3\x83\xB3\xE3\x83\x81\xE3\x83\x9E\xE3\x83\xBC\xE3\x82\xAF",
           kFacePGothic, 16, false, kWhite);
    return c;
}

}  // namespace

// Writes the pictures of the table and the staff portraits, and returns true if all saves
// succeeded. Rows are sorted by range with ascending tests, each relying on the ones before it, so
// the row constants must keep their order: precipitation, opening and result, events, staff roll.
bool GenerateUiPictures(const DataTree& tree)
{
    bool ok = true;
    auto save = [&](const Canvas& c, const char* path) {
        // Rows without a path are passed over and do not count as failures. The save stands to the
        // left of && so that it still runs after an earlier one has failed.
        if (path)
            ok = c.SaveTga(tree.Path(path).string()) && ok;
    };
    for (int row = 0; row < UI_PICTURE_COUNT; ++row) {
        const char* path = UiPicturePath(row);
        // Rows with a menu name are painted by that name and may lack a path. The others take
        // their name from the path itself, so for them it must not be null.
        if (const char* menu = UiMenuPictureName(row)) {
            save(MenuPicture(menu), path);
            continue;
        }
        std::string base = path;
        // Keeps what follows the last backslash. Without one, find_last_of returns npos, and
        // adding 1 wraps to 0, which keeps the whole string.
        base = base.substr(base.find_last_of('\\') + 1);
        // Drops the last four characters, a dot and a three-letter extension, so title_logo_c3.tga
        // becomes title_logo_c3. The painters read digits from the end of the name and need it
        // gone.
        base = base.substr(0, base.size() - 4);
        if (row < UI_ROW_RESULT_FIRST) {
            const bool snow = base.rfind("snow", 0) == 0;
            // The last digit of the name is the number of particles in the picture.
            save(PrecipitationPicture(snow, base.back() - '0'), path);
        } else if (row < UI_ROW_EVENT_FIRST) {
            save(OpeningPicture(base), path);
        } else if (row == UI_ROW_EVENT_FIRST) {
            save(Congratulations(), path);
        } else if (row <= UI_ROW_EVENT_LAST) {
            // The first event row holds the congratulations heading, so the cards start one row
            // later, with entry 0.
            const int k = row - UI_ROW_EVENT_FIRST - 1;
            save(EventCard(kEventCards[k], k), path);
        } else {
            // Staff rows come in pairs, the roles first and then the names. Offset 5 gives picture
            // row 2 and its names; the tables in StaffPicture allow offsets 0 to 9.
            const int k = row - UI_ROW_STAFF_FIRST;
            save(StaffPicture(k / 2, k % 2 == 1), path);
        }
    }
    for (int slot = 0; slot < STAFF_FACE_COUNT; ++slot) {
        // Four slots in a row belong to one face: slot 7 is face 1 with expression 3. For the
        // shared pictures a save of expression 3 would replace the one just written for expression
        // 2, which is why those slots are left out.
        const int face = slot / 4, expression = slot % 4;
        // Faces 02 to 05 share picture c for expression d: written once.
        if (expression == 3 && face >= 1 && face <= 4)
            continue;
        save(Face(face, expression), StaffFacePath(slot));
    }
    return ok;
}

// Writes the nine pictures of the loading screen: indices 0 to 5 are the scenes, 6 the ring of
// dots, 7 the text band and 8 the logo. The index decides which path a picture gets, so these
// numbers must agree with LoadingTexturePath. As above, a failed save is remembered and the rest
// are still written.
bool GenerateLoadingScreenPictures(const DataTree& tree)
{
    bool ok = true;
    auto save = [&](const Canvas& c, const char* path) { ok = c.SaveTga(tree.Path(path).string()) && ok; };
    for (int i = 0; i < 6; ++i)
        save(LoadingTile(i), LoadingTexturePath(i));
    save(WaitSymbol(), LoadingTexturePath(6));
    save(WaitBand(), LoadingTexturePath(7));
    save(LoadingLogo(), LoadingTexturePath(8));
    return ok;
}
