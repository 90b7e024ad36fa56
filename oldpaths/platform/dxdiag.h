#include "platform/diagnostics/dxdiag.h"
