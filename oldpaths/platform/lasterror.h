#include "platform/system/lasterror.h"
