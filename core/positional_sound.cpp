/*
 * Passes each sound request on through a program-wide table of function pointers, with a neutral
 * answer where a pointer is null.
 */
#include "core/positional_sound.h"

PositionalSoundHooks& GetPositionalSoundHooks()
{
    // Built on first use, so the table is ready even for a caller that runs during static
    // initialisation.
    static PositionalSoundHooks hooks;
    return hooks;
}

int32_t PlaySoundAt(int kind, int x, int y, int level)
{
    const auto f = GetPositionalSoundHooks().playAt;
    return f ? f(kind, x, y, level) : SOUND_NO_KEY;
}

int32_t FindSoundSourceAt(int kind, int x, int y, int level)
{
    const auto f = GetPositionalSoundHooks().findSourceAt;
    return f ? f(kind, x, y, level) : SOUND_NO_KEY;
}

int FindSoundSourceKind(int32_t key)
{
    const auto f = GetPositionalSoundHooks().findSourceKind;
    return f ? f(key) : -1;
}

int SetSoundSourcePosition(int32_t key, int x, int y, int level)
{
    const auto f = GetPositionalSoundHooks().setSourcePosition;
    // This position lives only for the call; a hook that needs it later must copy it.
    const SoundSourcePos pos{x, y, level};
    return f ? f(key, &pos) : 0;
}

int StopSoundSource(int32_t key)
{
    const auto f = GetPositionalSoundHooks().stopSource;
    return f ? f(key) : 0;
}

// The key is tested first, so a caller without a source never reaches the hook.
bool IsSoundSourceAlive(int32_t key) { return key != SOUND_NO_KEY && FindSoundSourceKind(key) != -1; }
