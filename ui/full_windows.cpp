#include "ui/full_windows.h"

void RegisterFullGameWindows()
{
    RegisterTrainWindows();
    RegisterCursorWindows();
    RegisterMenuWindows();
    RegisterReportWindows();
    RegisterConstructionWindows();
    RegisterFileWindows();
}
