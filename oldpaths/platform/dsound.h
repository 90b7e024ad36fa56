#include "platform/audio/dsound.h"
