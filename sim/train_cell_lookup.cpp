// Which train stands in a cell: the cell map's view of the train slots,
// read from the manager's fields only.
#include "sim/train_manager.h"

int FindTrainAtCell(int x, int y, int layer)
{
    const CTrainManager* m = g_TrainManager;
    if (!m)
        return 0;
    constexpr int U = TRAIN_UNITS_PER_CELL;
    for (int s = 0; s < TRAIN_SLOTS; ++s) {
        if (m->m_byType[s] == TRAIN_TYPE_FREE || m->m_byInService[s] != 1)
            continue;
        const int cars = m->GetTableCarCount(s);
        for (int c = 0; c < cars; ++c) {
            const TrainCar& car = m->m_Cars[s][c];
            // Unit coordinates to cells truncate toward zero.
            if ((car.frontX / U == x && car.frontY / U == y && car.frontZ / U == layer) ||
                (car.rearX / U == x && car.rearY / U == y && car.rearZ / U == layer))
                return s + 1;
        }
    }
    return 0;
}
