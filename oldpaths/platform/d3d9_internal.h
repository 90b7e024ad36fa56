#include "platform/d3d9/d3d9_stream.h"
