#include "platform/d3d9/fvf_bytes.h"
