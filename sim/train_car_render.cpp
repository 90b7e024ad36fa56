// Rendering one car image of a train through the train model table.
#include "core/options.h"
#include "sim/train_model_table.h"
#include "sim/train_catalogue.h"
#include "sim/train_manager.h"

namespace {

// The option that lets cars be drawn with their lights.
constexpr int OPTION_TRAIN_LIGHTS = 1;

}  // namespace

IDirect3DTexture9* RenderTrainCar(int slot, int carImage, float heading, float pitch, int lights)
{
    if (!g_TrainModelTable || slot < 0 || slot >= TRAIN_RENDER_SLOTS)
        return nullptr;
    // A car facing the other way is drawn with the pitch turned round; the
    // renderer turns the model and takes its mirror row. The train manager
    // knows the slot's type and length; without it the model row tells.
    BOOL mirrored = FALSE;
    if (g_TrainManager) {
        mirrored = g_TrainManager->IsCarMirrored(slot, carImage);
    } else {
        const TrainRenderRow& row = g_TrainModelTable->m_aRows[slot];
        mirrored = GetFormationMirror(row.typeRecord, row.carCount, carImage) == 1;
    }
    if (mirrored)
        pitch = -pitch;
    if (g_OptionBlock[OPTION_TRAIN_LIGHTS].value == 0)
        lights = 0;
    const float angles[2] = {pitch, heading};
    return g_TrainModelTable->RenderCar(slot, carImage, angles, lights);
}
