#include "platform/system/text.h"
