#include "platform/window/instance.h"
