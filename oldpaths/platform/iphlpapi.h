#include "platform/diagnostics/iphlpapi.h"
