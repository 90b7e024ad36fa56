#include "platform/window/winmsg.h"
