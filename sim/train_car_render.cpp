// Rendering one car image of a train through the train model table.
#include "app/options.h"
#include "mapview/train_model_table.h"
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
    // The type and car count: the train slot's own for an operated train,
    // the model row's for a train of the map-edge lines.
    const TrainTypeRecord* record = nullptr;
    int cars = 0;
    if (slot < TRAIN_SLOTS && g_TrainManager) {
        const int typeByte = g_TrainManager->m_byType[slot];
        if (typeByte != TRAIN_TYPE_FREE && g_TrainCatalogue) {
            const int typeId =
                typeByte < g_TrainCatalogue->GetSystemCount() ? typeByte : typeByte + TRAIN_USER_ID_BASE;
            record = g_TrainCatalogue->GetTypeRecord(typeId);
        }
        cars = g_TrainManager->GetCarCount(slot);
    } else {
        const TrainRenderRow& row = g_TrainModelTable->m_aRows[slot];
        record = row.typeRecord;
        cars = row.carCount;
    }
    // A car facing the other way is drawn with the pitch turned round; the
    // renderer turns the model and takes its mirror row.
    if (record && cars >= 2 && cars <= TRAIN_MAX_CARS && carImage >= 0 && carImage < TRAIN_MAX_CARS &&
        record->m_aFormation[cars - 1].m_abMirror[carImage] == 1)
        pitch = -pitch;
    if (g_OptionBlock[OPTION_TRAIN_LIGHTS].value == 0)
        lights = 0;
    const float angles[2] = {pitch, heading};
    return g_TrainModelTable->RenderCar(slot, carImage, angles, lights);
}
