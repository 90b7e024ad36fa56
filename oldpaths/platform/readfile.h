#include "platform/system/readfile.h"
