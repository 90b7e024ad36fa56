#include "platform/system/cpu.h"
