// Hooks of the DirectSound stand-in for tests and benchmark programs.
#pragma once

#include "platform/audio/dsound.h"

// Devices created from now on open no SDL device: their audio is mixed only
// by DirectSoundTestMix. Off again with false.
void DirectSoundTestUseManualOutput(bool manual);
// Mixes `frames` frames of the device's output format into `out`, advancing
// every playing buffer as the audio device would.
void DirectSoundTestMix(IDirectSound8* device, void* out, DWORD frames);
// Takes the sound memory of every buffer of the device away, as a device
// lost to another program does: locks and plays answer DSERR_BUFFERLOST
// until Restore.
void DirectSoundTestLoseBuffers(IDirectSound8* device);
// The SDL audio driver the device plays through ("dummy" without a sound
// device, "manual" for manual output).
const char* DirectSoundDriverName(IDirectSound8* device);
// Output frames mixed since the device was created.
uint64_t DirectSoundMixedFrames(IDirectSound8* device);
