#include "platform/diagnostics/psapi.h"
