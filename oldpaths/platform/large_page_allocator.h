#include "platform/system/large_page_allocator.h"
