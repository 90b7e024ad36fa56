// Decoders for the image files textures are loaded from: TGA (colour-mapped,
// true-colour and greyscale, raw or run-length encoded, either origin), BMP
// (1 to 32 bits, 4- and 8-bit run-length coded) and DDS. Every header
// field, colour-map index and run length is checked against the file; a bad
// file is a failed decode, never a read outside it. The header check also
// makes sure the file can hold the texels it promises (raw data in full,
// run-length data within a bounded expansion) before any texel memory is
// taken.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "platform/system/readfile.h"

// File kinds as the image-info record reports them.
constexpr uint32_t IMAGE_FILE_BMP = 0;
constexpr uint32_t IMAGE_FILE_TGA = 2;
constexpr uint32_t IMAGE_FILE_DDS = 4;

// Pixel layouts of the source file, numbered like the device formats.
constexpr uint32_t IMAGE_SRC_R8G8B8 = 20;
constexpr uint32_t IMAGE_SRC_A8R8G8B8 = 21;
constexpr uint32_t IMAGE_SRC_X8R8G8B8 = 22;
constexpr uint32_t IMAGE_SRC_R5G6B5 = 23;
constexpr uint32_t IMAGE_SRC_X1R5G5B5 = 24;
constexpr uint32_t IMAGE_SRC_A1R5G5B5 = 25;
constexpr uint32_t IMAGE_SRC_A8P8 = 40;
constexpr uint32_t IMAGE_SRC_P8 = 41;
constexpr uint32_t IMAGE_SRC_L8 = 50;
constexpr uint32_t IMAGE_SRC_A8L8 = 51;
constexpr uint32_t IMAGE_SRC_DXT1 = 0x31545844;  // 'DXT1'
constexpr uint32_t IMAGE_SRC_DXT3 = 0x33545844;  // 'DXT3'
constexpr uint32_t IMAGE_SRC_DXT5 = 0x35545844;  // 'DXT5'

// Largest edge accepted; keeps a lying header from asking for gigabytes.
constexpr uint32_t IMAGE_MAX_EDGE = 16384;

// An allocator whose new elements start unset: a texel buffer every texel
// of which is about to be written is not filled with zeros first (for a
// large picture the fill is as costly as the decode).
template <class T>
struct UnsetAllocator {
    using value_type = T;
    UnsetAllocator() = default;
    template <class U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept
    {
    }
    T* allocate(size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, size_t n) noexcept { std::allocator<T>().deallocate(p, n); }
    template <class U>
    void construct(U* p) noexcept
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
    template <class U>
    bool operator==(const UnsetAllocator<U>&) const noexcept
    {
        return true;
    }
};
using TexelBuffer = std::vector<uint32_t, UnsetAllocator<uint32_t>>;

struct CpuImage {
    uint32_t width = 0;
    uint32_t height = 0;
    // 0xAARRGGBB texels, top row first.
    TexelBuffer pixels;
    uint32_t fileFormat = 0;    // IMAGE_FILE_*
    uint32_t sourceFormat = 0;  // IMAGE_SRC_*
    bool hasAlpha = false;      // the file carries an alpha channel
    // Colour-mapped images with one byte per texel also keep their raw
    // index bytes (top row first) and the map as 256 ARGB entries indexed by
    // the raw byte (entries outside the file's map are 0).
    bool indexed = false;
    std::vector<uint8_t> indices;
    std::array<uint32_t, 256> palette{};
};

// Header facts without decoding the texels.
struct CpuImageInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t fileFormat = 0;
    uint32_t sourceFormat = 0;
    bool hasAlpha = false;
    bool indexed = false;  // colour-mapped with one byte per texel (as CpuImage::indexed)
};

bool DecodeTga(const void* data, size_t size, CpuImage& out);
bool DecodeBmp(const void* data, size_t size, CpuImage& out);
// DDS: the top level of an uncompressed (masked RGB, with or without alpha)
// or block-compressed (DXT1, DXT3, DXT5) 2D texture.
bool DecodeDds(const void* data, size_t size, CpuImage& out);
// Chooses the decoder by the file's signature (BMP "BM", DDS "DDS ", else TGA).
bool DecodeImage(const void* data, size_t size, CpuImage& out);
// DecodeImage for a caller that decodes one image after another: the
// decoders write into `scratch`'s buffers, keeping the memory they have.
// After a failure `scratch` is empty, its memory given back.
bool DecodeImageReusing(const void* data, size_t size, CpuImage& scratch);
bool ReadImageInfo(const void* data, size_t size, CpuImageInfo& out);

// The most of a file's start that the header checks read (a DDS header is
// the longest); what lies past it counts only by the file's size.
constexpr size_t IMAGE_HEADER_BYTES = 128;

// ReadImageInfo from the first `startSize` bytes of a file of `fileSize`
// bytes: the same checks against the same size, so both give the same
// answer for one file. Fails when `start` holds fewer than
// min(fileSize, IMAGE_HEADER_BYTES) bytes.
bool ReadImageInfoFromStart(const void* start, size_t startSize, size_t fileSize, CpuImageInfo& out);

// ReadImageInfoFromStart of the picture file at `path` (files over
// `maxBytes` refused as ReadWholeFile refuses them); `read` tells how the
// file was found, and the header is read only when that is Ok.
bool ReadImageInfoOfFile(const char* path, size_t maxBytes, CpuImageInfo& out, ReadFileResult& read);

// Reads only the colour map of a colour-mapped TGA (types 1 and 9) as 256
// ARGB entries indexed by the raw index value; entries the file's map does
// not cover are 0. Fails on a file without a map or a map outside the file.
bool ReadTgaColourMap(const void* data, size_t size, std::array<uint32_t, 256>& out);
