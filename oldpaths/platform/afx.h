#include "platform/window/afx.h"
