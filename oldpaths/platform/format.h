#include "platform/system/format.h"
