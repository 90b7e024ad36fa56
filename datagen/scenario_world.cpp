#include "datagen/scenario_world.h"

#include <cstdio>
#include <new>
#include <system_error>

#include "app/game_main.h"
#include "core/engine.h"
#include "datagen/map_scene.h"
#include "graphics/d3d_device.h"
#include "graphics/mesh_cache.h"
#include "graphics/texture_cache.h"

CScenarioWorld::CScenarioWorld() = default;

CScenarioWorld::~CScenarioWorld() { Close(); }

bool CScenarioWorld::Open(const std::filesystem::path& treeRoot, int width, int height)
{
    Close();
    std::error_code ec;
    const std::filesystem::path previous = std::filesystem::current_path(ec);
    if (ec)
        return false;
    auto device = std::make_unique<CInstalledSceneDevice>();
    if (!device->Open(width, height)) {
        std::fprintf(stderr, "datagen: no device to build the scenarios on\n");
        return false;
    }
    std::filesystem::current_path(treeRoot, ec);
    if (ec) {
        std::fprintf(stderr, "datagen: cannot enter %s\n", treeRoot.string().c_str());
        return false;
    }
    m_PreviousDir = previous;
    m_bInTree = true;
    m_pDevice = std::move(device);
    g_pD3DDevice->ChooseTextureFormats(nullptr, 1);
    // The controller answers the save code's device-ready question and
    // keeps the zoom that scenario start sets.
    m_pGame = std::make_unique<CGameMain>();
    return true;
}

bool CScenarioWorld::CreateWorld()
{
    if (!m_pDevice)
        return false;
    ReleaseWorld();
    g_pMeshCache = new (std::nothrow) CMeshCache();
    g_pTextureCache = new (std::nothrow) CTextureCache();
    m_bWorld = true;
    if (!g_pMeshCache || !g_pTextureCache)
        return false;
    if (!m_pGame->CreateWorld() || m_pGame->m_bWorldFailed) {
        std::fprintf(stderr, "datagen: the world step \"%s\" failed\n",
                     m_pGame->m_pszFailedStep ? m_pGame->m_pszFailedStep : "(device)");
        return false;
    }
    return true;
}

void CScenarioWorld::ReleaseWorld()
{
    if (!m_bWorld)
        return;
    // The controller's release also ends the device wrapper, which belongs
    // to the installed scene device here: it is taken out of the table for
    // the release and put back after.
    CD3DDevice* device = g_pD3DDevice;
    g_pD3DDevice = nullptr;
    m_pGame->Release();
    g_pD3DDevice = device;
    // The device deletes the storage of released textures at its next
    // present, and a session may make the next world before any: it goes
    // now, so that the next world is not made beside the last one.
    m_pDevice->Device()->EvictManagedResources();
    m_bWorld = false;
}

void CScenarioWorld::Close()
{
    ReleaseWorld();
    m_pGame.reset();
    m_pDevice.reset();
    if (m_bInTree) {
        std::error_code ec;
        std::filesystem::current_path(m_PreviousDir, ec);
        m_bInTree = false;
    }
}
