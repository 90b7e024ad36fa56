// Drawing a run ahead, offscreen, while the title card holds its black after
// loading a scenario. The software rasteriser builds its code for a draw
// from the program, the blending and what every bound texture unit holds,
// the first time it meets that mix, and a build takes tens to hundreds of
// milliseconds inside the draw. The warm-up draws the loaded city in the
// views the run's camera will use (every rotation at the zooms of the
// script, centred where the load left the view and on each train the
// script follows, with the clouds the opening sends over the city) and the
// run's windows into a render texture of the back buffer's size and
// format, and the car pictures of every loaded train type, lights off and
// on, into a texture of a car picture's size and format, one view a frame,
// so that the measured frames meet most of those mixes built. Then it has
// the device make, a few a frame, the programs its batching may ask for
// what the views drew (the same draws batched with others of other
// states), and draw once, a few a frame, each draw state (program,
// blending, depth test, target format, kinds of texture) it derives from
// those the views met that is not met yet. Nothing of it reaches the
// screen, and it leaves the world, the view, the car pictures, the random
// series and the sound as they were. A world that comes back into its run
// after a device loss is drawn ahead the same way before the run goes on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/wintypes.h"

// What the last warm-up did: the views and windows drawn, the programs made
// ahead for the batches the run may draw them in, the frames it took and the
// milliseconds spent (build time included).
struct DrawWarmupFigures {
    int32_t views = 0;
    int32_t programs = 0;
    int32_t drawStates = 0;  // draw states drawn ahead
    int32_t frames = 0;
    double ms = 0.0;
};

// The work of one frame once the views are drawn: programs the device's
// batching may ask for (each takes the driver some milliseconds), then draw
// states drawn ahead (each new one takes the rasteriser some milliseconds to
// build its code for).
constexpr size_t DRAW_WARMUP_PROGRAMS_PER_FRAME = 4;
constexpr size_t DRAW_WARMUP_STATES_PER_FRAME = 8;

// Starts the warm-up of the world just loaded (a warm-up under way starts
// over). It ends the load's memory policy (load_memory.h) whichever way it
// ends: done, cancelled, or unable to start.
void StartDrawWarmup();
// TRUE while views remain to be drawn.
BOOL IsDrawWarmupPending();
// Draws the next view or makes the next programs (called once a frame,
// inside the frame's scene, on the drawing thread; the frame that started
// the warm-up, the load's, draws none); the last step lets go of the render texture, has the device remake
// the texture arrays the views grew at the size of their members, and
// restarts the frame clock, so the frames it took count for no clock.
void StepDrawWarmup();
// Stops a warm-up under way and lets go of its render texture (device loss,
// release of the world).
void CancelDrawWarmup();
const DrawWarmupFigures& GetDrawWarmupFigures();
