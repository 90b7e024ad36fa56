// Little-endian fields of the road traffic's save section (the manager's
// header, the vehicles' records and the trucks' route steps).
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

namespace road_save {

inline void Put16(BYTE* p, int16_t v)
{
    p[0] = BYTE(uint16_t(v));
    p[1] = BYTE(uint16_t(v) >> 8);
}
inline void Put32(BYTE* p, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = BYTE(uint32_t(v) >> (8 * i));
}
inline int16_t Get16(const BYTE* p) { return int16_t(uint16_t(p[0] | (p[1] << 8))); }
inline int32_t Get32(const BYTE* p)
{
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

}  // namespace road_save
