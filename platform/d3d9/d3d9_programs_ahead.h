// What a program that draws ahead (at loading, offscreen) asks of the
// device of the Direct3D 9 stand-in (not of Direct3D itself): the programs
// its batching may come to ask for the draw states drawn so far, made
// before they are needed in the middle of a run.
#pragma once

#include <cstddef>

#include "platform/d3d9/d3d9.h"

// On the device's thread: makes up to `most` of the programs the batching
// of pre-transformed draws may ask for, from the programs made so far: for
// each such program, the same stages alone in a batch and in a batch of
// draws of different states (each vertex carrying its draw's state), with
// draws blended otherwise beside it (their blending marked per draw, or
// each draw's blend factors handed to the blender), each stage drawing
// from one array or picking its array per draw, and with pairs of draws
// drawn as one (where two coordinate sets and no alpha test let them). Returns how many are still to make (0: all made), and in
// `made` (when given) how many this call made.
size_t D3D9MakeProgramsAhead(IDirect3DDevice9* device, size_t most, size_t* made = nullptr);
// On the device's thread: draws up to `most` of the draw states (program,
// blending, depth test, target format and the kinds of texture sampled)
// the batching may come to draw the draw states met so far in, each not
// met yet once, with a triangle of no area into a small target of its
// formats, so that the rasteriser's code for each is built before a run
// needs it. Returns how many may be still to draw (0: all drawn), and in
// `drawn` (when given) how many this call drew.
size_t D3D9DrawStatesAhead(IDirect3DDevice9* device, size_t most, size_t* drawn = nullptr);
// Lets go of the small targets drawing ahead drew into.
void D3D9EndDrawStatesAhead(IDirect3DDevice9* device);
