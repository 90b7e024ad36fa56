/*
 * Takes a snapshot of what the current GL context says of its renderer and hands out copies of it.
 * The capture needs a context current on its thread, and fills a local record from the GL strings,
 * then Mesa's GLX query, then system memory for software renderers. Only the finished record is
 * stored under the lock, so readers on other threads need no context.
 */
#include "platform/d3d9/renderer_info.h"

#include <epoxy/gl.h>
#include <epoxy/glx.h>

#include <mutex>

#include "platform/system/sysinfo.h"

namespace {

std::mutex g_lock;
RendererInfo g_info;

std::string GlText(GLenum name)
{
    // Null without a current context, and a std::string must not be built from null.
    const GLubyte* text = glGetString(name);
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// The renderer query of Mesa's GLX, when the current context is a GLX one
// and the extension is there.
bool QueryGlxRenderer(RendererInfo* info)
{
    if (!glXGetCurrentContext())
        return false;
    Display* display = glXGetCurrentDisplay();
    if (!display || !epoxy_has_glx_extension(display, DefaultScreen(display), "GLX_MESA_query_renderer"))
        return false;
    unsigned value[3] = {};
    // A field is written only when its query succeeds, so a failed one leaves the earlier value.
    if (glXQueryCurrentRendererIntegerMESA(GLX_RENDERER_VIDEO_MEMORY_MESA, value))
        info->memoryMb = value[0];
    if (glXQueryCurrentRendererIntegerMESA(GLX_RENDERER_ACCELERATED_MESA, value))
        info->accelerated = value[0] ? 1 : 0;
    // Mesa answers 0xFFFFFFFF for a renderer without PCI ids.
    if (glXQueryCurrentRendererIntegerMESA(GLX_RENDERER_VENDOR_ID_MESA, value) && value[0] != 0xFFFFFFFFu)
        info->vendorId = value[0];
    if (glXQueryCurrentRendererIntegerMESA(GLX_RENDERER_DEVICE_ID_MESA, value) && value[0] != 0xFFFFFFFFu)
        info->deviceId = value[0];
    return true;
}

bool IsSoftwareRenderer(const std::string& renderer)
{
    // Matches the start only, as more text may follow the name.
    for (const char* name : {"llvmpipe", "softpipe", "swrast"})
        if (renderer.rfind(name, 0) == 0)
            return true;
    return false;
}

}  // namespace

int64_t SoftwareRendererMemoryMb(const std::string& renderer, uint64_t physicalBytes)
{
    if (!IsSoftwareRenderer(renderer) || physicalBytes == 0)
        return -1;
    // Bytes to mebibytes: 8589934592 (8 GiB) gives 8192.
    return static_cast<int64_t>(physicalBytes >> 20);
}

void CaptureRendererInfo()
{
    RendererInfo info;
    info.captured = true;
    info.vendor = GlText(GL_VENDOR);
    info.renderer = GlText(GL_RENDERER);
    info.version = GlText(GL_VERSION);
    QueryGlxRenderer(&info);
    // Runs after the GLX query so that it overrides Mesa's acceleration answer, yet keeps a memory
    // size Mesa gave.
    if (IsSoftwareRenderer(info.renderer)) {
        info.accelerated = 0;
        if (info.memoryMb < 0) {
            MEMORYSTATUSEX memory{};
            memory.dwLength = sizeof(memory);
            if (GlobalMemoryStatusEx(&memory))
                info.memoryMb = SoftwareRendererMemoryMb(info.renderer, memory.ullTotalPhys);
        }
    }
    std::lock_guard<std::mutex> lock(g_lock);
    g_info = info;
}

RendererInfo GetRendererInfo()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_info;
}
