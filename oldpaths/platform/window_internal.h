#include "platform/window/window_internal.h"
