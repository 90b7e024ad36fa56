/*
 * Builds the working table of piece types from the built-in records and answers lookups by type
 * code and subtype. Load copies the records, indexes them, makes and fills the texture entries,
 * links each record to its main group, then derives the sprites and resets the light records; each
 * stage reads what the earlier ones wrote. Main and alternative texture groups share one array,
 * with the alternative ones starting at m_nMainGroups, so that count has to be set before any
 * alternative group is addressed. The free functions at the end reach records through GetRecord
 * and fall back to a fixed value for an unknown type. Release undoes a load and also runs at the
 * start of the next one.
 */
#include "world/piece_type_table.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "core/parallel_jobs.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9tex.h"
#include "platform/rand.h"
#include "world/piece_textures.h"
#include "world/tile_sprite.h"
#include "world/track_pieces.h"

// Maps a direction to the picture that shows it. Kinds 0 and 1 have one picture, kind 2 repeats
// every second direction, and higher kinds use all four. With v = 6, kind 2 gives 0 and kind 4
// gives 2.
int SelectPieceVariant(int variantKind, int v)
{
    if (variantKind < 2) return 0;
    if (variantKind == 2) return v & 1;
    return v & 3;
}

CPieceTypeTable::CPieceTypeTable()
{
    // Bytes of 0xFF make an unset index entry 0xFFFF, past the last record number, so GetRecord
    // refuses it.
    std::memset(m_Index, 0xFF, sizeof m_Index);
    std::memset(m_Count, 0, sizeof m_Count);
    // Release skips null entries, so these have to be null before the first Load, which begins by
    // calling Release.
    std::memset(m_Textures, 0, sizeof m_Textures);
    std::memset(m_Sprites, 0, sizeof m_Sprites);
}

CPieceTypeTable::~CPieceTypeTable() { Release(); }

namespace {

// A texture to load: its entry, made at once, and its file.
struct TextureJob {
    // Borrowed: the entry belongs to the slot in m_Textures and is deleted by Release, not with
    // the job.
    PieceTextureEntry* entry;
    std::string path;
};

// Makes the entry straight away and queues its file, so that the loaders later fill existing
// entries and need not change the table. The slot is overwritten without a delete, so it must be
// empty.
void AddEntry(std::vector<TextureJob>& jobs, const std::string& name, PieceTextureEntry** slot)
{
    *slot = new PieceTextureEntry;
    jobs.push_back({*slot, "Graphics\\" + name + ".tga"});
}

}  // namespace

void CPieceTypeTable::Load() { Load(LoadPieceTexture, ReleasePieceTexture, PieceTextureUploadsOfDevice()); }

void CPieceTypeTable::Load(PieceTextureLoadFn load, PieceTextureReleaseFn release, const PieceTextureUploads& uploads)
{
    // Has to come before the new release function is stored: the old entries must go through the
    // function that belongs to the loader that filled them.
    Release();
    m_pfnRelease = release;

    // 1. Records and the light buffer.
    m_nRecords = PIECE_TYPE_COUNT;
    // A private copy, because loading writes the texture group, and for some groups the sprite
    // sizes, into the records.
    m_pRecords = new PieceTypeRecord[PIECE_TYPE_COUNT];
    std::memcpy(m_pRecords, GetPieceTypeRecords(), sizeof(PieceTypeRecord) * PIECE_TYPE_COUNT);
    m_pLights = new PieceLightRecord[PIECE_LIGHT_RECORDS];

    // 2. Index by (code, subtype) and the per-code counts.
    std::memset(m_Index, 0xFF, sizeof m_Index);
    // Release leaves the index and counts as they were, so a second Load has to clear them or the
    // counts would add up.
    std::memset(m_Count, 0, sizeof m_Count);
    for (int r = 0; r < m_nRecords; ++r) {
        const PieceTypeRecord& rec = m_pRecords[r];
        // Such a code has no row in the index, so the record can't be found by type, though it
        // keeps its record number and still gets a sprite in step 7.
        if (rec.code >= 45) continue;
        // If two records share a code and subtype, the later one is found by lookups, while both
        // are counted.
        m_Index[rec.code][rec.subtype] = WORD(r);
        m_Count[rec.code] += 1;
    }

    // 3. Texture entries and sprites start empty (Release cleared them).

    // 4. Main groups: their entries, then every texture of the table loaded
    // on the processor's cores, each handed to OpenGL as it is made, then
    // what the sizes decide.
    const PieceMainGroup* groups = GetPieceMainGroups();
    std::vector<TextureJob> jobs;
    int g = 0;
    // Stops at the empty record that ends the table, or when the texture array is full.
    for (; groups[g].names[0] != nullptr && g < PIECE_TEXTURE_GROUPS; ++g) {
        const PieceMainGroup& mg = groups[g];
        int variants = mg.variantKind == 4 ? 4 : mg.variantKind == 2 ? 2 : 1;
        for (int v = 0; v < variants; ++v) {
            std::string name;
            // A second name means that the names are listed in full. Otherwise they are built from
            // the first: a base "x" gives "xa" to "xd" for kind 4, "xa" and "xb" for kind 2, "xa"
            // for kind 1 and plain "x" for kind 0.
            if (mg.names[1]) {
                name = mg.names[v] ? mg.names[v] : "";
            } else {
                // Built name: the base name and a suffix by variant kind.
                static const char* const kSuffix4[4] = {"a", "b", "c", "d"};
                static const char* const kSuffix2[4] = {"a", "b", "a", "b"};
                name = mg.names[0];
                if (mg.variantKind == 4) name += kSuffix4[v];
                else if (mg.variantKind == 2) name += kSuffix2[v];
                else if (mg.variantKind == 1) name += "a";
            }
            AddEntry(jobs, name, &m_Textures[g][v]);
            // Second textures sit four slots above their variant, which is the offset
            // GetPieceTexture adds.
            if (mg.hasSecond) AddEntry(jobs, name + "_m", &m_Textures[g][4 + v]);
        }
    }
    m_nMainGroups = g;
    // 5./6. Alternative groups follow the main groups.
    const char* const* alt = GetPieceAltGroupNames();
    // Each alternative group uses slot 0 only. With 18 main groups, alternative group 9 lies at 18
    // + 9 = 27.
    for (int k = 0; alt[k] != nullptr && m_nMainGroups + k < PIECE_TEXTURE_GROUPS; ++k)
        AddEntry(jobs, alt[k], &m_Textures[m_nMainGroups + k][0]);
    if (load) {
        // The device is told of every texture first, so that it makes room
        // for those of a size in one go rather than growing its storage
        // texture by texture; then each goes to OpenGL as soon as it is
        // made (from another thread, through the device's upload queue),
        // its CPU copy going with the upload, while the others are made.
        if (uploads.expect) {
            // These pointers look into the strings held by jobs, so no job may be added while they
            // are in use; the list is complete by now.
            std::vector<const char*> paths;
            paths.reserve(jobs.size());
            for (const TextureJob& job : jobs)
                paths.push_back(job.path.c_str());
            uploads.expect(paths.data(), static_cast<int>(paths.size()));
        }
        const int count = static_cast<int>(jobs.size());
        // A setting of 0 or less asks for one loader per texture. A positive one is capped at the
        // number of textures: 8 loaders for 3 textures become 3.
        const int loaders = uploads.loaders > 0 ? std::min(uploads.loaders, count) : count;
        std::atomic<int> next{0};
        RunJobsInParallel(loaders, [&](int) {
            // Each loader keeps its decoding memory from picture to picture.
            D3DXLoadScratchKept kept;
            // The shared counter gives each index to exactly one loader, so no two fill the same
            // entry, and a loader with small pictures simply takes more of them.
            for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1))
                if (load(jobs[i].path.c_str(), jobs[i].entry) && jobs[i].entry->texture && uploads.handOver)
                    uploads.handOver(jobs[i].entry);
        });
        // Any not handed over yet joins the queue now (or, on the device's
        // thread, goes up now).
        for (const TextureJob& job : jobs)
            if (job.entry->texture) job.entry->texture->PreLoad();
        if (uploads.done)
            uploads.done();
    }
    // Has to follow the loading, since the sizes are read from the filled entries, and precede
    // step 7, which copies them into the sprites. If several groups name the same type, the last
    // one wins.
    for (g = 0; g < m_nMainGroups; ++g) {
        const PieceMainGroup& mg = groups[g];
        for (int r = 0; r < m_nRecords; ++r) {
            PieceTypeRecord& rec = m_pRecords[r];
            if (rec.code != mg.code || rec.subtype != mg.subtype) continue;
            rec.textureGroup = SHORT(g);
            // The first variant's texture sets the sprite size for all four variants.
            if (mg.takeSizes && m_Textures[g][0]) {
                for (int v = 0; v < 4; ++v) {
                    rec.spriteWidth[v] = SHORT(m_Textures[g][0]->width);
                    rec.spriteHeight[v] = SHORT(m_Textures[g][0]->height);
                }
            }
        }
    }

    // 7. Tile sprite records.
    for (int r = 0; r < m_nRecords && r < PIECE_SPRITE_SLOTS; ++r) {
        const PieceTypeRecord& rec = m_pRecords[r];
        // Owned by the table until Release. The slot number equals the record number, as
        // GetTileSprite expects.
        auto* s = new TileSprite;
        InitTileQuadStrip(s, rec.sizeX, rec.sizeY, 0, rec.heightClass, float(rec.spriteWidth[0]),
                          float(rec.spriteHeight[0]));
        s->rotationMode = rec.variantKind;
        s->pieceType = rec.code;
        s->subtype = rec.subtype;
        for (int v = 0; v < 4; ++v) {
            // These look the type up through this table, so the records and the index must already
            // be in place.
            s->texU[v] = GetPieceU(this, rec.code, rec.subtype, v);
            s->texV[v] = GetPieceV(this, rec.code, rec.subtype, v);
            // An alternative group decides the texture size for all four directions, even if the
            // type has a main group too; the sizing mode is then not consulted.
            if (rec.altGroup >= 0) {
                const PieceTextureEntry* e = GetTextureEntry(m_nMainGroups + rec.altGroup, 0);
                s->texWidth[v] = e ? e->width : 0;
                s->texHeight[v] = e ? e->height : 0;
                continue;
            }
            // Stays 0, which means 512 by 512, when no main group names this type.
            int mode = 0;
            for (int mg = 0; mg < m_nMainGroups; ++mg)
                if (groups[mg].code == rec.code && groups[mg].subtype == rec.subtype) mode = groups[mg].sizingMode[v];
            int sv = SelectPieceVariant(rec.variantKind, v);
            // The mode says which sides follow the sprite and which are 512. A 64 by 96 sprite
            // gives 64 by 96 in mode 3, 512 by 96 in mode 1 and 64 by 512 in mode 2.
            switch (mode) {
            case 3: s->texWidth[v] = rec.spriteWidth[sv]; s->texHeight[v] = rec.spriteHeight[sv]; break;
            case 1: s->texWidth[v] = 512; s->texHeight[v] = rec.spriteHeight[sv]; break;
            case 2: s->texWidth[v] = rec.spriteWidth[sv]; s->texHeight[v] = 512; break;
            default: s->texWidth[v] = 512; s->texHeight[v] = 512; break;
            }
        }
        m_Sprites[r] = s;
    }

    // 8. Light records.
    for (int i = 0; i < PIECE_LIGHT_RECORDS; ++i) ResetLightRecord(i & 255, i >> 8);
    // Done last, so that the sprite code is handed a table whose records, textures and sprites are
    // all in place.
    SetTileSpriteTypeTable(this);
}

void CPieceTypeTable::Release()
{
    // Withdraws the table from the sprite code before anything is freed. Records exist only after
    // a Load, so releasing a table that was not loaded leaves the registration alone.
    if (m_pRecords) SetTileSpriteTypeTable(nullptr);
    delete[] m_pLights;
    m_pLights = nullptr;
    for (auto& group : m_Textures) {
        for (PieceTextureEntry*& e : group) {
            if (!e) continue;
            // Lets the loader's counterpart free what the entry holds while the entry still
            // exists. It is also called for entries whose picture failed to load.
            if (m_pfnRelease) m_pfnRelease(e);
            delete e;
            e = nullptr;
        }
    }
    for (TileSprite*& s : m_Sprites) {
        if (!s) continue;
        ReleaseTileQuadStrip(s);
        delete s;
        s = nullptr;
    }
    delete[] m_pRecords;
    m_pRecords = nullptr;
    // With the count at 0, GetRecord returns null for every type although m_Index still holds the
    // old numbers.
    m_nRecords = 0;
    m_nMainGroups = 0;
}

int CPieceTypeTable::FindRecord(int code, int subtype) const
{
    // Checked before indexing: a row per code below 45, a column per subtype up to 255.
    if (code < 0 || code >= 45 || subtype < 0 || subtype > 255) return PIECE_INDEX_NONE;
    return m_Index[code][subtype];
}

const PieceTypeRecord* CPieceTypeTable::GetRecord(int code, int subtype) const
{
    int r = FindRecord(code, subtype);
    if (r == PIECE_INDEX_NONE || r >= m_nRecords || !m_pRecords) return nullptr;
    return &m_pRecords[r];
}

int CPieceTypeTable::GetTypeCount(int code) const { return code >= 0 && code < 45 ? m_Count[code] : 0; }

// The reverse of FindRecord. Both results are -1 when the record number is out of range.
void CPieceTypeTable::GetRecordType(int record, int* code, int* subtype) const
{
    *code = *subtype = -1;
    if (record < 0 || record >= m_nRecords) return;
    *code = m_pRecords[record].code;
    *subtype = m_pRecords[record].subtype;
}

// Gives the light record at (x, y) its own times, spread at random around those of the type, so
// that pieces of one type don't all switch together. For an unknown type it returns early, leaves
// the record alone and draws no random numbers.
void CPieceTypeTable::InitLightRecord(int x, int y, int code, int subtype)
{
    const PieceTypeRecord* r = GetRecord(code, subtype);
    if (!r || !m_pLights) return;
    PieceLightRecord* l = GetLightRecord(x, y);
    // The random parts are drawn in this order: evening, fade-in, morning,
    // fade-out.
    int evening = (r->eveningTime + Rand() % 60) % 1440;
    // Computed as int because the sum can pass what a BYTE holds: 240 + 20 = 260 is stored as 255
    // below instead of wrapping to 4.
    int fadeIn = r->fadeIn + Rand() % 30;
    // The remainder keeps the time within the 1440 minutes of a day: 1430 + 45 = 1475 becomes
    // minute 35.
    int morning = (r->morningTime + Rand() % 120) % 1440;
    int fadeOut = r->fadeOut + Rand() % 30;
    l->eveningMinute = SHORT(evening);
    l->fadeIn = BYTE(fadeIn > 255 ? 255 : fadeIn);
    l->morningMinute = SHORT(morning);
    l->fadeOut = BYTE(fadeOut > 255 ? 255 : fadeOut);
    l->state = 0;
    l->intensity = 0xFF;
    l->lastMinute = 0;
}

void CPieceTypeTable::ResetLightRecord(int x, int y)
{
    if (!m_pLights) return;
    PieceLightRecord* l = GetLightRecord(x, y);
    std::memset(l, 0, sizeof *l);
    l->intensity = 0xFF;
}

// Null for a group or slot out of range as well as for a slot that was not filled, so callers may
// pass a computed group number and test only the result.
const PieceTextureEntry* CPieceTypeTable::GetTextureEntry(int group, int slot) const
{
    if (group < 0 || group >= PIECE_TEXTURE_GROUPS || slot < 0 || slot >= PIECE_TEXTURE_SLOTS) return nullptr;
    return m_Textures[group][slot];
}

TileSprite* CPieceTypeTable::GetTileSprite(int record) const
{
    return record >= 0 && record < PIECE_SPRITE_SLOTS ? m_Sprites[record] : nullptr;
}

// Steps upwards through codes 1 to 44, wrapping from 44 to 1, and skips codes without a record for
// subtype 0. The 44 steps reach the starting code last, so it is returned when it is the only one
// present.
int CPieceTypeTable::GetNextCode(int code) const
{
    for (int i = 0; i < 44; ++i) {
        code = code >= 44 ? 1 : code + 1;
        if (FindRecord(code, 0) != PIECE_INDEX_NONE) return code;
    }
    return code;
}

// The mirror of GetNextCode: steps downwards, with 1 or less wrapping to 44.
int CPieceTypeTable::GetPrevCode(int code) const
{
    for (int i = 0; i < 44; ++i) {
        code = code <= 1 ? 44 : code - 1;
        if (FindRecord(code, 0) != PIECE_INDEX_NONE) return code;
    }
    return code;
}

// An unknown type counts as height class 1, unlike the sizes below, which become 0.
int GetPieceHeightClass(const CPieceTypeTable* t, int code, int subtype)
{
    const PieceTypeRecord* r = t->GetRecord(code, subtype);
    return r ? r->heightClass : 1;
}

// Odd orientations are quarter turns and swap the sides: a 2 by 3 piece has X size 3 in
// orientation 1 and 2 again in orientation 2.
int GetPieceSizeX(const CPieceTypeTable* t, int code, int subtype, int orientation)
{
    const PieceTypeRecord* r = t->GetRecord(code, subtype);
    if (!r) return 0;
    return (orientation & 1) ? r->sizeY : r->sizeX;
}

int GetPieceSizeY(const CPieceTypeTable* t, int code, int subtype, int orientation)
{
    const PieceTypeRecord* r = t->GetRecord(code, subtype);
    if (!r) return 0;
    return (orientation & 1) ? r->sizeX : r->sizeY;
}

// Each use defines one reader whose expression may refer to the record as r. An unknown type gives
// 0, which a caller can't tell from a field that is really 0.
#define PIECE_FIELD_READER(fn, expr)                                  \
    int fn(const CPieceTypeTable* t, int code, int subtype)           \
    {                                                                 \
        const PieceTypeRecord* r = t->GetRecord(code, subtype);       \
        return r ? (expr) : 0;                                        \
    }
PIECE_FIELD_READER(GetPieceVariantKind, r->variantKind)
PIECE_FIELD_READER(GetPieceFlags, r->flags)
PIECE_FIELD_READER(GetPieceEveningTime, r->eveningTime)
PIECE_FIELD_READER(GetPieceMorningTime, r->morningTime)
PIECE_FIELD_READER(GetPieceFadeIn, r->fadeIn)
PIECE_FIELD_READER(GetPieceFadeOut, r->fadeOut)
PIECE_FIELD_READER(HasPieceAltGroup, r->altGroup >= 0 ? 1 : 0)
#undef PIECE_FIELD_READER

namespace {

// Sprite size of a variant: by the variant kind with a main group; the
// variant itself with only an alternative group; 0 with neither.
int SpriteField(const CPieceTypeTable* t, int code, int subtype, int v, bool height)
{
    const PieceTypeRecord* r = t->GetRecord(code, subtype);
    if (!r) return 0;
    int sv;
    // A main group takes precedence. For a kind 2 type and v = 3, it reads size 1, while a type
    // with only an alternative group reads size 3.
    if (r->textureGroup >= 0)
        sv = SelectPieceVariant(r->variantKind, v);
    else if (r->altGroup >= 0)
        sv = v & 3;
    else
        return 0;
    return height ? r->spriteHeight[sv] : r->spriteWidth[sv];
}

// Picks the entry whose size is reported for a type, main group first. It takes no account of the
// step or the second texture, which only GetPieceTexture handles.
const PieceTextureEntry* ChosenEntry(const CPieceTypeTable* t, int code, int subtype, int v)
{
    const PieceTypeRecord* r = t->GetRecord(code, subtype);
    if (!r) return nullptr;
    if (r->textureGroup >= 0) return t->GetTextureEntry(r->textureGroup, SelectPieceVariant(r->variantKind, v));
    if (r->altGroup >= 0) return t->GetTextureEntry(t->m_nMainGroups + r->altGroup, 0);
    return nullptr;
}

// Finds the record and the variant that hold the texture position. Kind 0 has a single position
// per record, so for code 6 a turned piece is looked up as the subtype RotatePieceCode gives; if
// that has no record, its own is used. The variant is left unset when null is returned, so callers
// must test the record first.
const PieceTypeRecord* UvRecord(const CPieceTypeTable* t, int code, int subtype, int v, int* variant)
{
    const PieceTypeRecord* r = t->GetRecord(code, subtype);
    if (!r) return nullptr;
    *variant = v & 3;
    if (r->variantKind == 0) {
        *variant = 0;
        if (code == 6) {
            const PieceTypeRecord* turned = t->GetRecord(code, RotatePieceCode(subtype, v));
            if (turned) return turned;
        }
    }
    return r;
}

}  // namespace

int GetPieceSpriteWidth(const CPieceTypeTable* t, int code, int subtype, int v) { return SpriteField(t, code, subtype, v, false); }
int GetPieceSpriteHeight(const CPieceTypeTable* t, int code, int subtype, int v) { return SpriteField(t, code, subtype, v, true); }

int GetPieceTextureWidth(const CPieceTypeTable* t, int code, int subtype, int v)
{
    const PieceTextureEntry* e = ChosenEntry(t, code, subtype, v);
    return e ? e->width : 0;
}

int GetPieceTextureHeight(const CPieceTypeTable* t, int code, int subtype, int v)
{
    const PieceTextureEntry* e = ChosenEntry(t, code, subtype, v);
    return e ? e->height : 0;
}

// Picks the texture to draw. The step matters only for types without a main group. The result is
// also null when the entry exists but holds no texture.
IDirect3DTexture9* GetPieceTexture(const CPieceTypeTable* t, int code, int subtype, int v, int step, int second)
{
    const PieceTypeRecord* r = t->GetRecord(code, subtype);
    if (!r) return nullptr;
    if (r->textureGroup >= 0) {
        // For kind 2, v = 3 and second = 1, this is slot 1 + 4 = 5.
        int slot = SelectPieceVariant(r->variantKind, v) + (second == 1 ? 4 : 0);
        const PieceTextureEntry* e = t->GetTextureEntry(r->textureGroup, slot);
        return e ? e->texture : nullptr;
    }
    if (r->altGroup < 0) return nullptr;
    int a = r->altGroup;
    // Group 9 changes on a negative step, while groups 0, 3, 5 and 7 move on by one from step 1;
    // other groups ignore the step.
    if (a == 9) {
        if (step < 0) a = 10;
    } else if ((a == 0 || a == 3 || a == 5 || a == 7) && step >= 1) {
        a += 1;
    }
    // Counted from the group the step has already chosen, so this must come after it: group 3 with
    // step 1 and second 1 becomes 4, then 5.
    if (second == 1) a += 1;
    const PieceTextureEntry* e = t->GetTextureEntry(t->m_nMainGroups + a, 0);
    return e ? e->texture : nullptr;
}

float GetPieceU(const CPieceTypeTable* t, int code, int subtype, int v)
{
    int variant;
    const PieceTypeRecord* r = UvRecord(t, code, subtype, v, &variant);
    return r ? r->u[variant] : 0.0f;
}

// Goes through UvRecord just as GetPieceU does, so both values come from the same record and
// variant.
float GetPieceV(const CPieceTypeTable* t, int code, int subtype, int v)
{
    int variant;
    const PieceTypeRecord* r = UvRecord(t, code, subtype, v, &variant);
    return r ? r->v[variant] : 0.0f;
}
