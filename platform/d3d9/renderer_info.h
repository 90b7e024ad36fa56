// What the OpenGL implementation that draws says about itself: its vendor,
// renderer and version texts and, where the driver answers, its memory and
// ids. Taken once from the current context when a Direct3D device is made
// (on the thread that owns the context) and read by the diagnostic data
// and the device's texture-memory figure from any thread.
#pragma once

#include <cstdint>
#include <string>

struct RendererInfo {
    bool captured = false;     // a device has been made in this process
    std::string vendor;        // GL_VENDOR
    std::string renderer;      // GL_RENDERER
    std::string version;       // GL_VERSION
    int64_t memoryMb = -1;     // the memory the renderer may use, -1 unknown
    int32_t accelerated = -1;  // 1 hardware, 0 software, -1 unknown
    uint32_t vendorId = 0;     // PCI ids where the driver gives them (0: none)
    uint32_t deviceId = 0;
};

// Reads the strings and the driver's figures of the current OpenGL context.
// Memory: the driver's renderer query where it answers; for Mesa's software
// renderers, which keep textures in system memory, the figure Mesa itself
// gives them (all physical memory) when no query answers.
void CaptureRendererInfo();
RendererInfo GetRendererInfo();

// The memory a renderer without a driver query may use: all physical
// memory for Mesa's software renderers (named by `renderer`), -1 for any
// other.
int64_t SoftwareRendererMemoryMb(const std::string& renderer, uint64_t physicalBytes);
