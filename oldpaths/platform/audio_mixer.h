#include "platform/audio/audio_mixer.h"
