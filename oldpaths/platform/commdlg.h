#include "platform/window/commdlg.h"
