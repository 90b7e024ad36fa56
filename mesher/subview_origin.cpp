#include "mesher/subview_origin.h"

#include <cmath>
#include <limits>

namespace mesher {
namespace {

int32_t TruncToInt32(double v)
{
    if (std::isnan(v)) return 0;
    v = std::trunc(v);
    if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

float SubViewAxis(int32_t scroll, int32_t screen, float half, float mainInvZoom, float subZoom)
{
    // Signed 64-bit sum where an unsigned 32-bit one is the plain form: both
    // agree for every page position from 0 up, and a main view scrolled
    // left of the page's origin (a negative scroll) keeps its negative
    // position here, where the unsigned sum would put the sub-view some
    // 4,000 million pixels away, off the map.
    const int64_t page = static_cast<int64_t>(scroll) + screen;
    return (static_cast<float>(page) + half) * mainInvZoom * subZoom - half;
}

}  // namespace

void CalcSubViewOrigin(int32_t mainScrollX, int32_t mainScrollY, float mainInvZoom, int32_t subLeft,
                       int32_t subTop, float subZoom, float halfWidth, float halfHeight, int32_t* x,
                       int32_t* y)
{
    *x = TruncToInt32(SubViewAxis(mainScrollX, subLeft, halfWidth, mainInvZoom, subZoom));
    *y = TruncToInt32(SubViewAxis(mainScrollY, subTop, halfHeight, mainInvZoom, subZoom));
}

}  // namespace mesher
