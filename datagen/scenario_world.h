// The engine world of the scenario builder: a hidden device, the engine
// controller (for its device-ready answer and zoom), the mesh and texture
// caches and every world object made by the program's own world-creation
// steps, run from the data tree's root so that the fixed-name data files
// (piece types, train data, coastline) are the ones just written. While a
// session lives the current directory is the tree's root; it is restored,
// and every object released, when the session ends.
#pragma once

#include <filesystem>
#include <memory>

class CGameMain;
class CInstalledSceneDevice;

class CScenarioWorld {
public:
    CScenarioWorld();
    ~CScenarioWorld();
    CScenarioWorld(const CScenarioWorld&) = delete;
    CScenarioWorld& operator=(const CScenarioWorld&) = delete;

    // Opens the device (width x height back buffer) and enters the tree's
    // root; FALSE when either fails (nothing stays changed).
    bool Open(const std::filesystem::path& treeRoot, int width, int height);
    // A fresh world: whatever the last one held is released and every
    // world step runs again. FALSE when a step could not make its object.
    bool CreateWorld();
    // Releases the world objects and the device's storage of their
    // textures (the device and caches stay).
    void ReleaseWorld();
    void Close();

private:
    std::unique_ptr<CInstalledSceneDevice> m_pDevice;
    std::unique_ptr<CGameMain> m_pGame;
    std::filesystem::path m_PreviousDir;
    bool m_bInTree = false;
    bool m_bWorld = false;
};
