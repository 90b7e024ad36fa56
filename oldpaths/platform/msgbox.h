#include "platform/window/msgbox.h"
