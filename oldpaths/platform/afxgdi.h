#include "platform/window/afxgdi.h"
