// Row form of the terrain cell builders' tables.
//
// Every builder is one row per split: which crossings it makes and which
// polygons and line groups it draws, written as the draw lists read
// ("strip 7-20-8-21", "fan 8-5-18-19-3", "list 20-25-19-17-18-23",
// "7-20, 17-4", "line strip 20-22-17", "none"). The rows are turned into
// constant 16-bit index lists once; the builders interpret them.
#pragma once

namespace mesher {

struct PatternRowText {
    unsigned code;            // single class: mask 0x1..0xF; two classes: mask A * 16 + mask B
    int split;                // 0: split along 1-3 (m_iDiagonal 0); 1: split along 0-2
    const char* crossings;    // slots made, "(8)" only while the two levels differ
    const char* first;        // first triangle's polygon
    const char* firstLines;   // its grid-line segments
    const char* second;       // second triangle's polygon
    const char* secondLines;  // its grid-line segments
    const char* overlay;      // class B's region at its level
    const char* outline;      // the overlay outline
};

}  // namespace mesher
