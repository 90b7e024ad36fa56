// Hooks of the Direct3D 9 stand-in for tests and benchmark programs.
#pragma once

#include "platform/d3d9.h"

// Counters of one device since creation (or since the last reset of the
// counters).
struct D3D9TestStats {
    uint64_t drawCalls = 0;     // DrawPrimitiveUP / DrawIndexedPrimitiveUP received
    uint64_t stateCalls = 0;    // Set*State, SetTexture, SetFVF, SetTransform, ... received
    uint64_t stateChanges = 0;  // of those, the calls that changed a value
    uint64_t glDrawCalls = 0;   // OpenGL draws issued
    uint64_t programs = 0;      // fixed-function programs generated
};

// Device loss never happens on OpenGL; tests make it happen.
enum class D3D9TestLossState {
    None,        // TestCooperativeLevel: D3D_OK
    Lost,        // D3DERR_DEVICELOST (Present fails the same way)
    NotReset,    // D3DERR_DEVICENOTRESET until Reset succeeds
};
void D3D9TestSetLossState(IDirect3DDevice9* device, D3D9TestLossState state);
D3D9TestStats D3D9TestGetStats(IDirect3DDevice9* device);
void D3D9TestResetStats(IDirect3DDevice9* device);
// Finishes every recorded draw (they are otherwise drawn at the next state
// change, read-back or Present).
void D3D9TestFlush(IDirect3DDevice9* device);
// Flushes and waits until OpenGL has finished every command (for timing).
void D3D9TestFinish(IDirect3DDevice9* device);
// The texture arrays a device keeps and the layers of them in use.
struct D3D9TestArrayStats {
    size_t arrays = 0;
    UINT layersInUse = 0;
};
D3D9TestArrayStats D3D9TestGetArrayStats(IDirect3DDevice9* device);
// Devices created after the call stream their vertices through a
// persistently mapped buffer where OpenGL has buffer storage (true, the
// default), or through unsynchronised mapped ranges as on plain OpenGL 3.3
// (false).
void D3D9TestAllowBufferStorage(bool allow);
// True when the device streams through persistently mapped buffers.
bool D3D9TestUsesBufferStorage(IDirect3DDevice9* device);
