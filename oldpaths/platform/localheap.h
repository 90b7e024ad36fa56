#include "platform/system/localheap.h"
