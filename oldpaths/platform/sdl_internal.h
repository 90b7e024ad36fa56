#include "platform/window/sdl_internal.h"
