// Version-information stand-in. The program's version resource is built from
// constants (the product's version numbers and strings); it is found for the
// program's own module file only, so any other file has no version
// information. Supports GetFileVersionInfoSizeA, GetFileVersionInfoA and
// the three kinds of VerQueryValueA paths: "\\" (the fixed information),
// "\\VarFileInfo\\Translation" and "\\StringFileInfo\\llllcccc\\Name".
#pragma once

#include "platform/wintypes.h"

constexpr DWORD ERROR_RESOURCE_TYPE_NOT_FOUND = 1813;
constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BDu;

struct VS_FIXEDFILEINFO {
    DWORD dwSignature;
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52);

// The product version the program carries: 1.0.0.0, language 0x0411
// (Japanese), code page 932.
constexpr WORD kProductVersionMajor = 1;
constexpr WORD kProductVersionMinor = 0;
constexpr WORD kProductVersionBuild = 0;
constexpr WORD kProductVersionRevision = 0;

// 0 with ERROR_RESOURCE_TYPE_NOT_FOUND for a file without a version
// resource; *handle is set to 0.
DWORD GetFileVersionInfoSizeA(LPCSTR fileName, DWORD* handle);
// Copies at most size bytes of the resource into data.
BOOL GetFileVersionInfoA(LPCSTR fileName, DWORD handle, DWORD size, LPVOID data);
// *buffer points into block; *length is the byte count for "\\" and the
// translation list, the character count (with terminator) for a string.
BOOL VerQueryValueA(LPCVOID block, LPCSTR subBlock, LPVOID* buffer, UINT* length);
