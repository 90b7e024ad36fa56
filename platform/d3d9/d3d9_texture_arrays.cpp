// Texture arrays of the Direct3D 9 stand-in: ordinary textures of one size,
// level count and format are layers of shared OpenGL 2D array textures, so
// that a change of texture between draws does not end a batch. An array
// starts with a few layers and doubles (the old storage's layers are copied
// into the new one), or grows at once by the textures of its kind waiting
// in the upload queue or that a loader said it is about to make, up to a
// budget; a texture gets its layer on first use and gives it back on
// release, and an array without members goes. A present makes
// the storage the next queued texture needs with the device let go, so
// that the loader does not wait while the driver clears it. Once a world
// has loaded, arrays left with a megabyte or more of free layers (doubling
// makes up to half an array ahead, released textures leave holes) are
// remade at the size of their members in one copy.
#include <algorithm>
#include <utility>

#include "platform/d3d9/d3d9_device.h"

namespace {

// Bytes an array's storage may grow to, and the first layer count (fewer
// for large layers).
constexpr size_t kArrayBudgetBytes = 64u << 20;
constexpr UINT kFirstLayers = 4;
// Free bytes an array may keep when the arrays are repacked.
constexpr size_t kRepackFreeBytes = 1u << 20;

bool CopiesBetweenTextures() { return epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_ARB_copy_image"); }

// Copies `count` layers from layer `from` of one array's storage to layer
// `to` of another of the same kind, every level.
void CopyLayers(const D3D9ArrayClass& k, GLuint src, UINT from, GLuint dst, UINT to, UINT count)
{
    for (UINT level = 0; level < k.levels; ++level)
        glCopyImageSubData(src, GL_TEXTURE_2D_ARRAY, static_cast<GLint>(level), 0, 0, static_cast<GLint>(from), dst,
                           GL_TEXTURE_2D_ARRAY, static_cast<GLint>(level), 0, 0, static_cast<GLint>(to),
                           static_cast<GLsizei>(std::max(1u, k.width >> level)),
                           static_cast<GLsizei>(std::max(1u, k.height >> level)), static_cast<GLsizei>(count));
}

// Bytes of one layer (every level) of a texture of the kind.
size_t LayerBytes(const D3D9ArrayClass& k)
{
    size_t bytes = 0;
    for (UINT i = 0; i < k.levels; ++i)
        bytes += static_cast<size_t>(std::max(1u, k.width >> i)) * std::max(1u, k.height >> i) *
                 D3D9FormatBytesPerPixel(k.format);
    return bytes;
}

// Makes the storage of every level of an array of `layers` layers, bound.
GLuint NewArrayStorage(const D3D9ArrayClass& k, UINT layers, bool keep16)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D_ARRAY, name);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(k.levels) - 1);
    const D3D9GlUpload up = D3D9UploadFormat(k.format);
    for (UINT i = 0; i < k.levels; ++i)
        glTexImage3D(GL_TEXTURE_2D_ARRAY, static_cast<GLint>(i), static_cast<GLint>(D3D9TextureInternalFormat(k.format, keep16)),
                     static_cast<GLsizei>(std::max(1u, k.width >> i)), static_cast<GLsizei>(std::max(1u, k.height >> i)),
                     static_cast<GLsizei>(layers), 0, up.format, up.type, nullptr);
    return name;
}

}  // namespace

// ---------------------------------------------------------------------------
// Texture side

uint64_t D3D9SampleKind(const D3D9ArrayClass& kind)
{
    auto powerOfTwo = [](UINT n) { return n != 0 && (n & (n - 1)) == 0; };
    return (kind.levels > 1 ? uint64_t{1} << 40 : 0) | uint64_t{static_cast<uint32_t>(kind.format)} << 2 |
           (powerOfTwo(kind.width) ? 2u : 0u) | (powerOfTwo(kind.height) ? 1u : 0u);
}

D3D9ArrayClass D3D9Texture::ArrayKind() const
{
    return {width, height, GlLevels(), format};
}

bool D3D9Texture::InArrayClass() const
{
    // Render targets keep a texture of their own, as does a texture larger
    // than an array's budget.
    return !IsRenderTarget() && LayerBytes(ArrayKind()) <= kArrayBudgetBytes;
}

bool D3D9Texture::IsLocked() const { return std::find(m_locked.begin(), m_locked.end(), true) != m_locked.end(); }

D3D9TextureBinding D3D9Texture::Binding()
{
    if (!InArrayClass())
        return {IsRenderTarget() && device ? device->SampleName(this) : GlName(), nullptr, 0};
    if (!device)
        return {};
    if (m_array && m_array->kind.levels != GlLevels()) {
        // Kept its lower levels since: a layer of an array of every level
        // replaces the one of the first level alone.
        if (device->IsTextureInBatch(this))
            device->FlushBatch();
        device->ReleaseLayer(this, m_array, m_layer);
        SetLayer(nullptr, 0);
    }
    if (!m_array)
        device->PlaceInArray(this);
    if (!m_array)
        return {};
    if (m_dirty.load() && !IsLocked())
        UploadLayer();
    return {m_array->name, m_array, m_layer};
}

void D3D9Texture::UploadLayer()
{
    // A texture being written keeps its last upload until it is unlocked
    // (a layer never written yet takes the copy as it is).
    if (IsLocked())
        MarkDirty();
    else
        m_dirty.store(false);
    const D3D9GlUpload up = D3D9UploadFormat(format);
    device->MarkTexturesDirty();
    glBindTexture(GL_TEXTURE_2D_ARRAY, m_array->name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    for (UINT i = 0; i < m_array->kind.levels; ++i)
        glTexSubImage3D(GL_TEXTURE_2D_ARRAY, static_cast<GLint>(i), 0, 0, static_cast<GLint>(m_layer),
                        static_cast<GLsizei>(m_surfaces[i]->width), static_cast<GLsizei>(m_surfaces[i]->height), 1,
                        up.format, up.type, m_levels[i].data());
    CountUpload();
    DropCpuCopy();
}

// ---------------------------------------------------------------------------
// Device side

void D3D9Device::PlaceInArray(D3D9Texture* texture)
{
    const D3D9ArrayClass kind = texture->ArrayKind();
    auto take = [&](D3D9TextureArray* a, UINT layer) {
        a->layers[layer] = texture;
        ++a->used;
        texture->SetLayer(a, layer);
        texture->MarkForUpload();
        // One of the textures told of ahead takes a layer kept for it.
        if (!std::exchange(texture->expected, false))
            return;
        if (a->reserved > 0)
            --a->reserved;
        const auto it = std::find_if(m_expected.begin(), m_expected.end(), [&](const auto& e) { return e.first == kind; });
        if (it != m_expected.end() && --it->second == 0)
            m_expected.erase(it);
    };
    // The layers of new storage kept for the textures told of ahead: as
    // many as are still to come (this one among them).
    auto reserve = [&](D3D9TextureArray* a, UINT layers) {
        if (texture->expected)
            a->reserved += std::min(layers, ExpectedOfKind(kind));
    };
    D3D9TextureArray* array = nullptr;
    const UINT layers = StorageNeeded(kind, texture, &array);
    // A free layer of an array of the kind.
    if (layers == 0) {
        const auto it = std::find(array->layers.begin(), array->layers.end(), nullptr);
        take(array, static_cast<UINT>(it - array->layers.begin()));
        return;
    }
    // An array of the kind that may grow: the old storage's layers are
    // copied into the new one. The pending batch may draw from the old one.
    if (array) {
        FlushBatch();
        const UINT old = array->capacity;
        array->capacity = layers;
        array->layers.resize(layers, nullptr);
        GrowStorage(*array, old);
        reserve(array, layers - old);
        take(array, old);
        return;
    }
    auto a = std::make_unique<D3D9TextureArray>();
    a->kind = kind;
    a->maxLayers = MaxLayers(kind);
    a->capacity = layers;
    a->layers.assign(a->capacity, nullptr);
    a->name = ArrayStorage(kind, layers);
    MarkTexturesDirty();
    reserve(a.get(), layers);
    take(a.get(), 0);
    m_arrays.push_back(std::move(a));
}

UINT D3D9Device::MaxLayers(const D3D9ArrayClass& kind) const
{
    // At least the first layers, or as many large layers as the budget
    // holds.
    const size_t fit = kArrayBudgetBytes / std::max<size_t>(1, LayerBytes(kind));
    return static_cast<UINT>(std::clamp<size_t>(fit, std::min<size_t>(fit, kFirstLayers), m_maxArrayLayers));
}

UINT D3D9Device::StorageNeeded(const D3D9ArrayClass& kind, const D3D9Texture* placing, D3D9TextureArray** array) const
{
    *array = nullptr;
    // A texture told of ahead takes any free layer of its kind; another
    // one leaves those kept for them.
    const bool expected = placing && placing->expected;
    for (const auto& a : m_arrays)
        if (a->kind == kind && a->used < a->capacity && (expected || a->capacity - a->used > a->reserved)) {
            *array = a.get();
            return 0;
        }
    // Storage made ahead for the kind is taken as it is when it holds more
    // layers than the array it would replace, and no more than it may.
    const bool spareFits = m_spareStorage.name && m_spareStorage.kind == kind && m_spareStorage.keep16 == m_store16Bit;
    // An array grows to twice its layers, or to what the textures of the
    // kind waiting in the upload queue need, and for a texture told of
    // ahead those told of with it still to come; another texture leaves
    // those to the storage made for them, and grows no array that keeps
    // layers for them.
    UINT queuedExpected = 0;
    const UINT queued = QueuedOfKind(kind, placing, &queuedExpected);
    const UINT pending = ExpectedOfKind(kind);
    const UINT toCome = pending > 1 + queuedExpected ? pending - 1 - queuedExpected : 0u;
    const UINT waiting = expected ? queued + toCome : queued - queuedExpected;
    for (const auto& a : m_arrays)
        if (a->kind == kind && a->capacity < a->maxLayers && (expected || a->reserved == 0)) {
            *array = a.get();
            if (spareFits && m_spareStorage.layers > a->capacity && m_spareStorage.layers <= a->maxLayers)
                return m_spareStorage.layers;
            return std::min(a->maxLayers, std::max(a->capacity * 2, a->capacity + 1 + waiting));
        }
    const UINT maxLayers = MaxLayers(kind);
    if (spareFits && m_spareStorage.layers <= maxLayers)
        return m_spareStorage.layers;
    // A new array makes a few layers ahead, as long as they stay under the
    // free bytes a repack would take back (an array of a single large
    // picture has no empty layers to carry).
    const UINT needed = 1 + waiting;
    const UINT ahead = static_cast<UINT>((kRepackFreeBytes - 1) / std::max<size_t>(1, LayerBytes(kind)));
    return std::min(std::max(needed, std::min(kFirstLayers, needed + ahead)), maxLayers);
}

UINT D3D9Device::QueuedOfKind(const D3D9ArrayClass& kind, const D3D9Texture* placing, UINT* expected) const
{
    UINT n = 0, told = 0;
    for (const D3D9Texture* t : m_uploadQueue)
        if (t != placing && !t->HoldsLayer() && t->InArrayClass() && t->ArrayKind() == kind) {
            ++n;
            told += t->expected ? 1 : 0;
        }
    if (expected)
        *expected = told;
    return n;
}

UINT D3D9Device::ExpectedOfKind(const D3D9ArrayClass& kind) const
{
    for (const auto& [k, count] : m_expected)
        if (k == kind)
            return count;
    return 0;
}

void D3D9Device::ExpectTextures(const D3D9TextureLayout* layouts, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const D3D9ArrayClass kind{layouts[i].width, layouts[i].height, layouts[i].levels, layouts[i].format};
        const auto it = std::find_if(m_expected.begin(), m_expected.end(), [&](const auto& e) { return e.first == kind; });
        if (it != m_expected.end())
            ++it->second;
        else
            m_expected.emplace_back(kind, 1u);
    }
    m_expectedUploadedHere.store(OnGlThread());
    m_roomStalled.store(false);
    NotifyUploadRoom();
}

void D3D9Device::ForgetExpectedTextures()
{
    m_expected.clear();
    for (const auto& a : m_arrays)
        a->reserved = 0;
    m_expectedUploadedHere.store(false);
    m_roomStalled.store(false);
}

GLuint D3D9Device::ArrayStorage(const D3D9ArrayClass& kind, UINT layers)
{
    if (m_spareStorage.name && m_spareStorage.kind == kind && m_spareStorage.layers == layers &&
        m_spareStorage.keep16 == m_store16Bit) {
        const GLuint name = std::exchange(m_spareStorage.name, 0u);
        glBindTexture(GL_TEXTURE_2D_ARRAY, name);
        return name;
    }
    return NewArrayStorage(kind, layers, m_store16Bit);
}

void D3D9Device::PrepareStorage()
{
    // Only a present's own hold of the device may be let go.
    if (m_spareStorage.name || m_uploadQueue.empty() || !m_lock.HeldOnceHere())
        return;
    const D3D9Texture* t = m_uploadQueue.front();
    if (t->HoldsLayer() || !t->InArrayClass() || t->IsLocked())
        return;
    const D3D9ArrayClass kind = t->ArrayKind();
    D3D9TextureArray* array = nullptr;
    const UINT layers = StorageNeeded(kind, t, &array);
    if (layers == 0)
        return;
    // Making the storage is OpenGL's work alone (the driver clears every
    // byte of it, a page fault per page of fresh memory): the device is
    // free for the loader meanwhile. Nothing read under the lock is kept
    // across; the texture may be gone when the lock is back.
    const bool keep16 = m_store16Bit;
    m_lock.unlock();
    const GLuint name = NewArrayStorage(kind, layers, keep16);
    if (m_onStorageMade)
        m_onStorageMade(m_onStorageMadeArg);
    m_lock.lock();
    MarkTexturesDirty();
    m_spareStorage = {kind, layers, keep16, name};
}

void D3D9Device::DropSpareStorage()
{
    if (m_spareStorage.name)
        DeleteGlTextureLater(std::exchange(m_spareStorage.name, 0u));
}

void D3D9Device::GrowStorage(D3D9TextureArray& a, UINT oldLayers)
{
    const GLuint old = a.name;
    const bool copies = CopiesBetweenTextures();
    // Without copies between textures, members whose CPU copy went read it
    // back from the old storage first.
    if (!copies)
        for (UINT i = 0; i < oldLayers; ++i)
            if (D3D9Texture* member = a.layers[i])
                member->RestoreCpuCopy();
    a.name = ArrayStorage(a.kind, a.capacity);
    MarkTexturesDirty();
    if (!copies) {
        for (UINT i = 0; i < oldLayers; ++i)
            if (D3D9Texture* member = a.layers[i])
                member->UploadLayer();
    } else {
        CopyLayers(a.kind, old, 0, a.name, 0, oldLayers);
    }
    // The old storage goes at once (the batch that drew from it went
    // before the growth): a load that grows an array many times before
    // the next present holds each array once and its last growth, not
    // every storage it outgrew.
    DropFramebuffersUsing(old);
    glDeleteTextures(1, &old);
}

void D3D9Device::RepackArrays()
{
    // Without copies between textures every member would be read back
    // first: the arrays stay as they are.
    if (!CopiesBetweenTextures())
        return;
    // Nothing waiting to be drawn names a layer that moves.
    FlushBatch();
    bool moved = false;
    for (const auto& owned : m_arrays) {
        D3D9TextureArray& a = *owned;
        if (a.used == 0 || static_cast<size_t>(a.capacity - a.used) * LayerBytes(a.kind) < kRepackFreeBytes)
            continue;
        const GLuint old = a.name;
        a.name = NewArrayStorage(a.kind, a.used, m_store16Bit);
        std::vector<D3D9Texture*> members;
        members.reserve(a.used);
        // Runs of layers in use go over in one copy each.
        for (UINT from = 0; from < a.capacity;) {
            if (!a.layers[from]) {
                ++from;
                continue;
            }
            UINT end = from;
            while (end < a.capacity && a.layers[end])
                ++end;
            CopyLayers(a.kind, old, from, a.name, static_cast<UINT>(members.size()), end - from);
            for (; from < end; ++from) {
                a.layers[from]->SetLayer(&a, static_cast<UINT>(members.size()));
                members.push_back(a.layers[from]);
            }
        }
        a.layers = std::move(members);
        a.capacity = a.used;
        a.reserved = 0;
        // The old storage goes now: the repack makes one new storage at a
        // time, so the memory never holds more than one array twice.
        DropFramebuffersUsing(old);
        glDeleteTextures(1, &old);
        moved = true;
    }
    if (moved)
        MarkTexturesDirty();
}

void D3D9Device::ReleaseLayer(D3D9Texture* texture, D3D9TextureArray* array, UINT layer)
{
    if (!array || layer >= array->layers.size() || array->layers[layer] != texture)
        return;
    array->layers[layer] = nullptr;
    if (--array->used > 0)
        return;
    DeleteGlTextureLater(array->name);
    m_arrays.erase(std::find_if(m_arrays.begin(), m_arrays.end(), [&](const auto& a) { return a.get() == array; }));
}

size_t D3D9Device::ArrayStorageBytes(size_t* usedBytes) const
{
    size_t bytes = 0, used = 0;
    for (const auto& a : m_arrays) {
        bytes += LayerBytes(a->kind) * a->capacity;
        used += LayerBytes(a->kind) * a->used;
    }
    if (usedBytes)
        *usedBytes = used;
    return bytes;
}

size_t D3D9Device::ArrayCount(UINT* layersInUse) const
{
    if (layersInUse) {
        *layersInUse = 0;
        for (const auto& a : m_arrays)
            *layersInUse += a->used;
    }
    return m_arrays.size();
}
