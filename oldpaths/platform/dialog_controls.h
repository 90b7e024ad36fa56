#include "platform/window/dialog_controls.h"
