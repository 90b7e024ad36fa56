#include "platform/window/afxwin.h"
