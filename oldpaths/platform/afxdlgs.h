#include "platform/window/afxdlgs.h"
