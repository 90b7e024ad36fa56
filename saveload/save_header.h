// The header block of save and new-game files: it lies in the block
// container's caller area at file offset 32 and describes the file by itself
// (magic "QZAI", version 1), with a 128 x 128 thumbnail of the map stored
// once but readable both as a BMP and as a TGA image, and an info record
// with the scenario number, the new-game flag, the game date and time and
// four cp932 texts (game name, city name, company name, description). File
// lists read only this block, through a read-only mapping of the file.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/block_file.h"
#include "platform/wintypes.h"

constexpr uint32_t SAVE_HEADER_HEAD = 32;
constexpr uint32_t SAVE_HEADER_FIXED = 65732;  // the block without its texts
constexpr uint32_t SAVE_HEADER_BMP = 32;       // BMP file image: 65,608 bytes from here
constexpr uint32_t SAVE_HEADER_TGA = 86;       // TGA file image: 65,580 bytes from here
constexpr uint32_t SAVE_HEADER_PIXELS = 104;   // 128 x 128 BGRA, bottom row first
constexpr uint32_t SAVE_HEADER_FOOTER = 65640;
constexpr uint32_t SAVE_HEADER_INFO = 65668;
constexpr uint32_t SAVE_HEADER_INFO_HEAD = 64;
constexpr uint32_t SAVE_THUMBNAIL_SIDE = 128;
constexpr uint32_t SAVE_THUMBNAIL_BYTES = SAVE_THUMBNAIL_SIDE * SAVE_THUMBNAIL_SIDE * 4;  // 65,536
constexpr uint32_t SAVE_BMP_IMAGE_BYTES = 65608;
constexpr uint32_t SAVE_TGA_IMAGE_BYTES = 65580;

// T: the four current texts with their terminating zeros.
uint32_t GetHeaderTextsSize();
uint32_t GetHeaderInfoSize();
// H = 65,732 + T.
uint32_t GetSaveHeaderSize();

// The whole block but its pixels, from the scenario identity and the clock.
void WriteSaveHeader(BYTE* block);
void WriteSaveHeaderHead(BYTE* block);
void WriteThumbnailBmpHeaders(BYTE* block);
void WriteThumbnailTgaFrame(BYTE* block);
void WriteHeaderInfo(BYTE* block);
void ClearThumbnail(BYTE* block);
// 1 for magic "QZAI", head size 32, version 1 and revision 0 or 1.
int CheckSaveHeader(const BYTE* block);

// The map thumbnail rendered into the pixels (the land's overview through a
// 256 x 256 target scaled down, or drawn straight at 128 x 128); 0 when a
// step of the device fails (the pixels are then left for the caller to
// clear). Main thread only.
int RenderThumbnailScaled(BYTE* block);
int RenderThumbnailDirect(BYTE* block);
// A thumbnail when the device can draw now, else zero pixels; always 1.
int CaptureThumbnail(BYTE* block, int scaled);

// A read-only mapping of a save file that answers from its header block.
// Every text and field is read within the block; a text whose offset leaves
// the block, or that runs to the block's end unterminated, reads as empty.
class SaveHeaderView {
public:
    SaveHeaderView() = default;
    ~SaveHeaderView() { Close(); }
    SaveHeaderView(const SaveHeaderView&) = delete;
    SaveHeaderView& operator=(const SaveHeaderView&) = delete;

    void Close();
    BOOL IsOpen() const { return m_pBlock != nullptr ? TRUE : FALSE; }
    const BYTE* GetBlock() const { return m_pBlock; }
    uint32_t GetBlockSize() const { return m_nBlockSize; }
    // The thumbnail's BMP and TGA file images; null when the block is too
    // short to hold them.
    const BYTE* GetBmpImage() const;
    const BYTE* GetTgaImage() const;
    // Texts 1..4: game name, city name, company name, description.
    const char* GetText(int n) const;
    int32_t GetYear() const { return Field(12); }
    int32_t GetMonth() const { return Field(16); }
    int32_t GetDay() const { return Field(20); }
    int32_t GetHour() const { return Field(24); }
    int32_t GetMinute() const { return Field(28); }
    int32_t GetSecond() const { return Field(32); }
    int32_t GetScenarioNumber() const { return Field(4); }
    int32_t GetNewGameFlag() const { return Field(8); }
    int32_t GetVersion() const;
    int32_t GetRevision() const;

    CBlockFile m_File;
    const BYTE* m_pBlock = nullptr;
    uint32_t m_nBlockSize = 0;

private:
    int32_t Field(uint32_t infoOffset) const;
};

// Maps the file and keeps the mapping when its caller area holds a header
// block of at least 32 bytes that passes CheckSaveHeader; 1, or 0 with the
// view left empty. Checksums are not verified.
int OpenHeaderView(const char* path, SaveHeaderView* view);
int OpenSaveHeaderView(const char* path, SaveHeaderView* view);
// A second mapping of the same open file; 0 when it cannot be made.
int DuplicateHeaderView(const SaveHeaderView& source, SaveHeaderView* view);
