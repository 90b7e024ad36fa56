#include "platform/system/file.h"
