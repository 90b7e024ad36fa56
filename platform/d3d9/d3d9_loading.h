// What a loader that makes many managed textures at once tells the device
// of the Direct3D 9 stand-in (not of Direct3D itself): the textures it is
// about to make, so that the storage of each kind is made once for all of
// them, and a wait that keeps the pictures it has made but OpenGL does not
// hold yet few, each CPU copy going as soon as its upload is done.
#pragma once

#include <cstddef>

#include "platform/d3d9/d3d9.h"

// A texture as OpenGL will hold it: its first level's size, the levels
// OpenGL keeps (the first alone for a texture that makes the others when
// needed) and its format.
struct D3D9TextureLayout {
    UINT width = 0, height = 0, levels = 0;
    D3DFORMAT format = D3DFMT_UNKNOWN;
    bool operator==(const D3D9TextureLayout&) const = default;
};

// True when a texture of this pool, usage, format and level count may be
// given a level source (see D3D9MakeLowerLevelsWhenNeeded): OpenGL then
// holds its first level alone.
bool D3D9MayMakeLowerLevelsWhenNeeded(D3DPOOL pool, DWORD usage, D3DFORMAT format, UINT levels);

// Tells the device of `count` textures about to be made, each then handed
// over by D3D9PreLoadExpected: an array of their kind is made, when the
// first of them takes a layer, with room for all of them (up to an array's
// budget) rather than grown as they come, and other textures of the kind
// leave that room to them. Each that takes a layer counts one off; what is
// left is forgotten by D3D9ForgetExpectedTextures. Told on the device's
// thread, the device notes that this thread uploads the textures as they
// come (see D3D9AwaitUploadRoom).
void D3D9ExpectTextures(IDirect3DDevice9* device, const D3D9TextureLayout* layouts, size_t count);
void D3D9ForgetExpectedTextures(IDirect3DDevice9* device);
// PreLoad of a texture made as one of those told of ahead (a texture of a
// kind not expected is an ordinary PreLoad), by the thread that made it and
// holds it alone: that thread also makes the blocks of alpha and colour
// that the upload keeps when it lets the CPU copy go, so that the device's
// thread, which uploads, does not.
void D3D9PreLoadExpected(IDirect3DTexture9* texture);

// True on the thread that draws with the device.
bool D3D9OnDeviceThread(IDirect3DDevice9* device);

// On a thread other than the device's, after a PreLoad: returns once at
// most `most` textures wait in the upload queue (the presents upload them),
// at once when the device is lost or the textures expected are uploaded
// by the device's own thread. False when no texture left the queue for a
// long time (no thread presents): the caller stops waiting then.
bool D3D9AwaitUploadRoom(IDirect3DDevice9* device, size_t most);

// On the device's thread: uploads every texture waiting in the queue now.
void D3D9UploadQueued(IDirect3DDevice9* device);

// On the device's thread, before a world loads: draws what is recorded,
// then lets go of the lists the records of batches keep from frame to frame
// (each record keeps those of the largest batch it held, and the worlds
// before drew other batches), and of the span's scratch. They grow again to
// what the new world's drawing needs, most of it while its views are drawn
// ahead.
void D3D9LetGoOfDrawRecords(IDirect3DDevice9* device);
