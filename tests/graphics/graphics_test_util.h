// A device wrapper around the test device, installed as g_pD3DDevice, and a
// scratch folder under the working directory for files a test writes.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/d3d_device.h"
#include "platform/d3d9_test_util.h"

class GraphicsFixture : public D3D9Fixture {
protected:
    void SetUp() override
    {
        D3D9Fixture::SetUp();
        wrapper.m_pDevice = dev;
        wrapper.m_DefaultTextureFormat = D3DFMT_A8R8G8B8;
        wrapper.m_AlphaTextureFormat = D3DFMT_A8R8G8B8;
        previous = g_pD3DDevice;
        g_pD3DDevice = &wrapper;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Named for the process too: the same test may run in two test
        // processes at once.
        scratch = "scratch\\" + std::to_string(getpid()) + "_" + info->test_suite_name() + "_" + info->name();
        std::filesystem::remove_all(RealPath(scratch));
        std::filesystem::create_directories(RealPath(scratch));
    }

    void TearDown() override
    {
        g_pD3DDevice = previous;
        wrapper.m_pDevice = nullptr;  // the fixture releases the device
        std::filesystem::remove_all(RealPath(scratch));
        D3D9Fixture::TearDown();
    }

    static std::filesystem::path RealPath(const std::string& windowsPath)
    {
        std::string s = windowsPath;
        for (char& c : s)
            if (c == '\\')
                c = '/';
        return std::filesystem::path(s);
    }

    // Writes bytes to scratch\name and returns the Windows path.
    std::string WriteScratch(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        std::string path = scratch + "\\" + name;
        std::filesystem::create_directories(RealPath(path).parent_path());
        std::ofstream out(RealPath(path), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    std::string WriteScratch(const std::string& name, const std::string& text)
    {
        return WriteScratch(name, std::vector<uint8_t>(text.begin(), text.end()));
    }

    static std::vector<uint8_t> ReadReal(const std::string& windowsPath)
    {
        std::ifstream in(RealPath(windowsPath), std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    CD3DDevice wrapper;
    CD3DDevice* previous = nullptr;
    std::string scratch;
};

// The bounding box of the lit (not black) pixels of a w x h read-back and
// their count; x1 < x0 when nothing is lit.
struct LitBox {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, count = 0;
};
inline LitBox Lit(const std::vector<DWORD>& px, UINT w, UINT h)
{
    LitBox b;
    for (UINT y = 0; y < h; ++y)
        for (UINT x = 0; x < w; ++x)
            if ((px[y * w + x] & 0xFFFFFF) != 0) {
                b.x0 = std::min(b.x0, static_cast<int>(x));
                b.y0 = std::min(b.y0, static_cast<int>(y));
                b.x1 = std::max(b.x1, static_cast<int>(x));
                b.y1 = std::max(b.y1, static_cast<int>(y));
                ++b.count;
            }
    return b;
}

// A 32-bit true-colour TGA of one colour.
inline std::vector<uint8_t> SolidTga(uint32_t w, uint32_t h, uint32_t argb)
{
    std::vector<uint8_t> b(18, 0);
    b[2] = 2;
    b[12] = static_cast<uint8_t>(w);
    b[14] = static_cast<uint8_t>(h);
    b[16] = 32;
    b[17] = 0x28;
    for (uint32_t i = 0; i < w * h; ++i)
        for (int k = 0; k < 4; ++k)
            b.push_back(static_cast<uint8_t>(argb >> (8 * k)));
    return b;
}
