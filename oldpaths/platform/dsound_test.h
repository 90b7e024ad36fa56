#include "platform/audio/dsound_test.h"
