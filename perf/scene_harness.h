// What the map view's drawing benchmarks share: their command line
// ("--png <folder>" writes each case's picture there, "--only <text>"
// measures only the cases whose names contain the text) and the scene
// device with the engine's device wrapper installed while it lives.
#pragma once

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "datagen/map_scene.h"
#include "datagen/piece_sheet.h"
#include "graphics/d3d_device.h"
#include "platform/window.h"

struct PerfOptions {
    std::string pngFolder;
    std::string only;

    static PerfOptions Parse(int argc, char** argv)
    {
        PerfOptions o;
        for (int i = 1; i + 1 < argc; ++i) {
            if (std::strcmp(argv[i], "--png") == 0)
                o.pngFolder = argv[++i];
            else if (std::strcmp(argv[i], "--only") == 0)
                o.only = argv[++i];
        }
        if (!o.pngFolder.empty())
            std::filesystem::create_directories(o.pngFolder);
        return o;
    }
    bool Selected(const char* name) const { return only.empty() || std::strstr(name, only.c_str()); }
};

class PerfSceneDevice {
public:
    PerfSceneDevice() = default;
    ~PerfSceneDevice() { Close(); }
    PerfSceneDevice(const PerfSceneDevice&) = delete;
    PerfSceneDevice& operator=(const PerfSceneDevice&) = delete;

    bool Open(int width, int height)
    {
        if (!CreateSceneDevice(width, height, m_Device))
            return false;
        m_Wrapper.m_pDevice = m_Device.device;
        g_pD3DDevice = &m_Wrapper;
        return true;
    }
    void Close()
    {
        if (!m_Device.device)
            return;
        g_pD3DDevice = nullptr;
        m_Wrapper.m_pDevice = nullptr;
        ReleaseSceneDevice(m_Device);
        m_Device = SceneDevice{};
        PlatformVideoQuit();
    }
    IDirect3DDevice9* Device() const { return m_Device.device; }

private:
    SceneDevice m_Device;
    CD3DDevice m_Wrapper;
};

// With a picture folder: draws one more frame of the scene and writes it as
// "<folder>/<prefix>_<name>.png".
inline void WriteScenePicture(const std::string& folder, const char* prefix, const char* name, CTestMapScene& scene)
{
    if (folder.empty())
        return;
    scene.DrawFrame(0xFF000000u, false);
    const std::string path = folder + "/" + prefix + "_" + name + ".png";
    if (!WritePngImage(path, scene.ReadBackBuffer()))
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
}
