#include "platform/diagnostics/pdh.h"
