// The window contents dispatcher: maps each of the 111 window ids to one of
// 44 drawing routines and runs it once per frame for every open or closing
// window (called by the window animation). Routine 43 draws nothing and also
// serves every id above 110.
//
// The routines of the benchmark's own windows are registered by this folder
// (HUD and option windows, frame-rate monitor, advisor message, event
// cards); the title card, the train window and the windows of the full game
// register theirs with SetWindowRoutine when they are built, so the table
// stays one place.
#pragma once

#include <cstdint>

constexpr int WINDOW_ROUTINE_COUNT = 44;
constexpr int WINDOW_ROUTINE_NONE = 43;

// Everything a routine receives: the window id, its position (base plus
// slide offset), alpha 0..255, scale, and the size of its record.
struct WindowDrawCall {
    int id;
    int x, y;
    int alpha;
    float scale;
    int width, height;
};
using WindowRoutine = void (*)(const WindowDrawCall& call);

// Routine number 0..43 of an id (43 for ids outside 0..110).
int WindowRoutineOf(int id);
// Installs the routine for routine number `routine` (not 43).
void SetWindowRoutine(int routine, WindowRoutine fn);
WindowRoutine GetWindowRoutine(int routine);

void DrawWindowContents(int id, int x, int y, int alpha, float scale);

// Registers this folder's routines and the dispatcher with the window
// control. Idempotent.
void RegisterWindowRoutines();
