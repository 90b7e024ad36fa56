// The scrambled model container ".KSX": a 12-byte header (the characters
// '.', 'K', 'S', 'X', the unscrambled length L and the length X of the model
// text inside it) followed by the scrambled payload. The payload is a series
// of coded segments, each a code byte 32..125 that picks a descriptor of
// the table below followed by the segment's bytes permuted and masked; an
// escape byte (126 or more) introduces either a segment code (next byte 1)
// or the raw tail of the data (next byte 0).
#pragma once

#include "platform/wintypes.h"

constexpr char KSX_MAGIC[4] = {'.', 'K', 'S', 'X'};
constexpr DWORD KSX_HEADER_SIZE = 12;

constexpr int KSX_FIRST_CODE = 32;
constexpr int KSX_LAST_CODE = 125;
constexpr int KSX_DESCRIPTOR_COUNT = KSX_LAST_CODE - KSX_FIRST_CODE + 1;  // 94
constexpr int KSX_MAX_SEGMENT = 18;
constexpr int32_t KSX_KIND_XOR = 2;  // the one transform kind that changes bytes

struct KsxTransform {
    int32_t kind;
    uint32_t key;
};

struct KsxDescriptor {
    KsxTransform transforms[3];
    uint16_t length;                        // segment length, at most 18
    int8_t permutation[KSX_MAX_SEGMENT];    // output byte k comes from input byte permutation[k]
};

// The one descriptor table of the container, indexed by code - 32. Codes 32
// to 64, which the writer uses for rests of 4 to 16 bytes, are never longer
// than the shortest rest that can pick them; no descriptor is longer than 17
// bytes, so a rest of 17 can take any code.
extern const KsxDescriptor g_KsxDescriptors[KSX_DESCRIPTOR_COUNT];

// Unscrambles `payloadLength` bytes into `unscrambledLength` bytes, written
// over the start of the payload. Every segment is checked against the end of
// the payload and of the output; a bad code, escape or short payload fails
// and leaves the payload unchanged.
BOOL UnscrambleModelData(BYTE* payload, DWORD payloadLength, DWORD unscrambledLength);

// Scrambles `dataLength` bytes in place in a buffer of `bufferSize` bytes;
// the rest of the buffer after the scrambled bytes is filled with random
// bytes. Seeds the random generator with the current time. Fails (buffer
// unchanged) when the scrambled data do not fit; `scrambledLength` receives
// the length of the scrambled series.
BOOL ScrambleModelData(BYTE* data, DWORD dataLength, DWORD bufferSize, DWORD* scrambledLength = nullptr);

// A buffer of this size always holds the scrambled form of `dataLength` bytes.
DWORD ScrambledSizeBound(DWORD dataLength);
