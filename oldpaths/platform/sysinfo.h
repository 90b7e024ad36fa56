#include "platform/system/sysinfo.h"
