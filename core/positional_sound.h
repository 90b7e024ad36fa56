// Sounds at a map position: how the map view's ambient objects and
// fireworks and the simulation's ships (all below the sound subsystem) ask
// the positional sound player for a sound. The sound manager fills the hooks
// when it starts and empties them when it goes; without them every call
// answers "no source" and nothing sounds.
//
// A source is named by a key that the caller keeps; keys count up from 1,
// and SOUND_NO_KEY (0) is what a caller stores while it holds no source.
// Main thread only.
#pragma once

#include <cstdint>

// A source's map position: cell x and y (0..255) and the height level (33
// screen pixels per level; negative levels are allowed).
struct SoundSourcePos {
    int32_t x;
    int32_t y;
    int32_t level;
};
static_assert(sizeof(SoundSourcePos) == 12);

inline bool operator==(const SoundSourcePos& a, const SoundSourcePos& b)
{
    return a.x == b.x && a.y == b.y && a.level == b.level;
}

// Ordered by level, then cell y, then cell x.
struct SoundSourceOrder {
    bool operator()(const SoundSourcePos& a, const SoundSourcePos& b) const
    {
        if (a.level != b.level)
            return a.level < b.level;
        if (a.y != b.y)
            return a.y < b.y;
        return a.x < b.x;
    }
};

constexpr int32_t SOUND_NO_KEY = 0;

// The sound kinds of map-positioned sources.
enum PositionalSoundKind : int32_t {
    SOUND_KIND_CONTAINER_SHIP = 0,
    SOUND_KIND_SHIP = 1,
    SOUND_KIND_WHALE = 2,
    SOUND_KIND_WHALE_PATH = 3,
    SOUND_KIND_JET = 4,        // loops
    SOUND_KIND_AIRSHIP = 5,    // loops
    SOUND_KIND_HELICOPTER = 6, // loops
    SOUND_KIND_SEAGULL = 7,
    SOUND_KIND_UFO = 8,        // loops
    SOUND_KIND_SANTA = 9,      // loops
    SOUND_KIND_FIREWORKS = 10,
    SOUND_KIND_COUNT = 11,
};

struct PositionalSoundHooks {
    // A new source of `kind` at the position; its key, or SOUND_NO_KEY.
    int32_t (*playAt)(int kind, int x, int y, int level) = nullptr;
    // The key of a source of `kind` standing exactly there, or SOUND_NO_KEY.
    int32_t (*findSourceAt)(int kind, int x, int y, int level) = nullptr;
    // The kind of the source (0..10), -1 when it is gone.
    int (*findSourceKind)(int32_t key) = nullptr;
    // 1 when the source was found and moved.
    int (*setSourcePosition)(int32_t key, const SoundSourcePos* pos) = nullptr;
    // Removes the source; its sound fades out once no source is left.
    int (*stopSource)(int32_t key) = nullptr;
};

PositionalSoundHooks& GetPositionalSoundHooks();

// The calls of the callers, each a no-op without the hooks.
int32_t PlaySoundAt(int kind, int x, int y, int level);
int32_t FindSoundSourceAt(int kind, int x, int y, int level);
int FindSoundSourceKind(int32_t key);
int SetSoundSourcePosition(int32_t key, int x, int y, int level);
int StopSoundSource(int32_t key);
// True while the key names a source that still sounds (the "sounding" test
// of an object that keeps a key).
bool IsSoundSourceAlive(int32_t key);
