// A processor-clock stopwatch for timing a stretch of code by hand, and a
// line of debug text on the screen. Development aids: the benchmark calls
// neither.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3d9.h"

class CDebugTimer {
public:
    virtual ~CDebugTimer() = default;

    // The processor's time stamp into the start fields.
    void Start();
    // The time stamp into the stop fields; answers the elapsed count, the
    // difference of the low halves (wrapping in 32 bits).
    int32_t Stop();
    // The elapsed count to the debugger output as "経過クロック数=%d\n".
    void Output() const;

    uint32_t m_dwStartHigh = 0;
    uint32_t m_dwStartLow = 0;
    uint32_t m_dwStopHigh = 0;
    uint32_t m_dwStopLow = 0;
    int32_t m_iElapsed = 0;
};

// Draws the text (cp932) with the device's D3DX font through the device's
// sprite (begun and ended here) into the rectangle (x, y) to (1600, 1200), tabs expanded and "&"
// drawn as it stands, in the colour. Nothing without a device or font.
void DrawDebugText(const char* text, int x, int y, D3DCOLOR colour);
