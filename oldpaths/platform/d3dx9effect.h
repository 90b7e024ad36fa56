#include "platform/d3dx9/d3dx9effect.h"
