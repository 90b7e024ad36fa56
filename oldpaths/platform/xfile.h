#include "platform/d3dx9/xfile.h"
