#include "platform/window/edit_control.h"
