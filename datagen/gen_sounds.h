// The demo sound bank: every sound of the sound table synthesised in code
// (effects 22,050 Hz 16-bit mono, loops that join without a click, the
// music composed and rendered here), written as WAV files under
// "SoundData\" and packed into "Data\Sound.Dat" by the bank writer.
#pragma once

#include "datagen/datagen.h"
#include "datagen/sound_synth.h"

// Writes the loose files and the bank.
bool WriteSoundBank(const DataTree& tree);

// The sound of one table row (effects here, music in gen_music.cpp).
synth::Signal SynthesiseSound(int id);
// Music rows 159..172 (gen_music.cpp).
synth::Signal ComposeTune(int id);
