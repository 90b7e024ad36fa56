// The map view's fields of chunk 2: the remembered map centre and the view
// rotation.
//
//   324 g_RememberedMapCentre (x, y), 332 view rotation 0..3.
//
// The rotation is written from the main view (without one, the rotation
// last loaded) and read into g_iLoadedViewRotation, which the refresh after
// the load gives to the view.
#include <cstring>

#include "core/chunk_fields.h"
#include "core/engine.h"
#include "mapview/map_view.h"

int32_t g_iLoadedViewRotation = 0;

namespace {

void PutRotation(BYTE* d)
{
    const int32_t rotation = (g_MapView ? g_MapView->m_iRotation : g_iLoadedViewRotation) & 3;
    std::memcpy(d, &rotation, 4);
}
void TakeRotation(const BYTE* s)
{
    int32_t rotation = 0;
    std::memcpy(&rotation, s, 4);
    g_iLoadedViewRotation = rotation & 3;
}

const ChunkField kFields[] = {
    {2, 324, 8, g_RememberedMapCentre, CHUNK_FIELD_SAVED, "g_RememberedMapCentre"},
    {2, 332, 4, nullptr, CHUNK_FIELD_SAVED, "view rotation", PutRotation, TakeRotation},
};

}  // namespace

const ChunkFieldTable& GetMapViewChunkFields()
{
    static const ChunkFieldTable table = MakeChunkFieldTable("map view", kFields);
    return table;
}
