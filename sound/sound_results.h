// Result codes of the sound code beyond the common ones of platform/: the
// sound operations answer COM-style results (S_OK done, S_FALSE nothing to
// do, negative failures).
#pragma once

#include "platform/audio/dsound.h"

// The voice's stream thread has ended; the voice can no longer play.
constexpr HRESULT VOICE_E_THREAD_ENDED = static_cast<HRESULT>(0x80010125u);

// Wave format blocks of 18 bytes plus the extra bytes a format reports,
// allocated with malloc and freed with FreeWaveFormat.
// Frees *block and allocates a new block with room for `extra` bytes, its
// extra-size field set; false when the allocation fails (*block is then null).
bool AllocWaveFormat(WAVEFORMATEX** block, WORD extra);
// Frees *block and stores a copy of `from` (18 bytes and its extra bytes);
// false when the allocation fails.
bool CopyWaveFormat(WAVEFORMATEX** block, const WAVEFORMATEX* from);
void FreeWaveFormat(WAVEFORMATEX** block);
