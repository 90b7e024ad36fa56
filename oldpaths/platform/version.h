#include "platform/system/version.h"
