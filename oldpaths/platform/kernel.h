#include "platform/system/kernel.h"
