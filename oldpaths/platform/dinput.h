#include "platform/input/dinput.h"
