// Raw table images: the save sections and the file forms of the world's
// fixed tables (stations, timetables, track points) are their records byte
// for byte. These helpers copy an image in and out of a section buffer or a
// file, refusing any size other than the table's so that a short or
// oversized image leaves the table as it was.
#pragma once

#include <cstddef>

#include "platform/wintypes.h"

// Copies the table into a section buffer of exactly `size` bytes.
BOOL WriteRawSection(const void* table, size_t tableSize, BYTE* dest, size_t size);
// The table itself as the section's bytes, when the section is exactly its
// size (null otherwise): a save compresses it from where it lies.
const BYTE* RawSectionBlock(const void* table, size_t tableSize, size_t size);
// The table as the place a load may put a section of exactly its size in
// before it reads the section from there (null otherwise).
BYTE* RawSectionTarget(void* table, size_t tableSize, size_t size);
// Copies a section of exactly the table's size into the table (a section
// read in place is there already).
BOOL ReadRawSection(void* table, size_t tableSize, const BYTE* source, size_t size);
// The table as a file of its own (create + write). FALSE when the file
// cannot be written whole.
BOOL SaveRawImageFile(const char* path, const void* table, size_t tableSize);
// Reads a file of exactly the table's size into the table; FALSE (table
// unchanged) when it cannot be opened or has another size.
BOOL LoadRawImageFile(const char* path, void* table, size_t tableSize);

// The same two reads into a table made of zero pages (PlatformAllocZeroPages):
// the table is cleared, its pages given back, and only the pages of the
// image that hold a byte other than zero are written, so a table mostly
// empty holds memory only for the pages in use.
BOOL ReadRawSectionIntoZeroPages(void* table, size_t tableSize, const BYTE* source, size_t size);
BOOL LoadRawImageFileIntoZeroPages(const char* path, void* table, size_t tableSize);
