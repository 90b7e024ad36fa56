#include "platform/d3d9/renderer_info.h"
