#include "platform/d3dx9/image_decode.h"
