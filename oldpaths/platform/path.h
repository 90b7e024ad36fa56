#include "platform/system/path.h"
