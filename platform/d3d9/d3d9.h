// Direct3D 9 stand-in: the interfaces, records and constants of the
// Direct3D 9 API with their documented names, numbers and behaviour, drawn
// through OpenGL 3.3 core. Interfaces count references like COM objects
// (AddRef/Release, Release returns the new count).
#pragma once

#include "platform/unknwn.h"
#include "platform/wintypes.h"

// ---------------------------------------------------------------------------
// Result codes
constexpr HRESULT D3D_OK = 0;
// Severity 1 sets the top bit, so these codes are negative as HRESULTs and test as failures.
// Facility 0x876 fills the upper half: 2156 is 0x86C, which gives 0x8876086C for
// D3DERR_INVALIDCALL.
constexpr HRESULT MAKE_D3DHRESULT(uint32_t code) { return MAKE_HRESULT(1, 0x876, code); }
// Severity 0 leaves the value positive, so it tests as success although it differs from D3D_OK;
// compare by sign, not with D3D_OK, where such a status may come back. 2159 becomes 0x0876086F.
constexpr HRESULT MAKE_D3DSTATUS(uint32_t code) { return MAKE_HRESULT(0, 0x876, code); }
constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = MAKE_D3DHRESULT(2072);
constexpr HRESULT D3DERR_UNSUPPORTEDCOLOROPERATION = MAKE_D3DHRESULT(2073);
constexpr HRESULT D3DERR_UNSUPPORTEDCOLORARG = MAKE_D3DHRESULT(2074);
constexpr HRESULT D3DERR_UNSUPPORTEDALPHAOPERATION = MAKE_D3DHRESULT(2075);
constexpr HRESULT D3DERR_UNSUPPORTEDALPHAARG = MAKE_D3DHRESULT(2076);
constexpr HRESULT D3DERR_TOOMANYOPERATIONS = MAKE_D3DHRESULT(2077);
constexpr HRESULT D3DERR_CONFLICTINGTEXTUREFILTER = MAKE_D3DHRESULT(2078);
constexpr HRESULT D3DERR_UNSUPPORTEDFACTORVALUE = MAKE_D3DHRESULT(2079);
constexpr HRESULT D3DERR_CONFLICTINGRENDERSTATE = MAKE_D3DHRESULT(2081);
constexpr HRESULT D3DERR_UNSUPPORTEDTEXTUREFILTER = MAKE_D3DHRESULT(2082);
constexpr HRESULT D3DERR_CONFLICTINGTEXTUREPALETTE = MAKE_D3DHRESULT(2086);
constexpr HRESULT D3DERR_DRIVERINTERNALERROR = MAKE_D3DHRESULT(2087);
constexpr HRESULT D3DERR_NOTFOUND = MAKE_D3DHRESULT(2150);
constexpr HRESULT D3DERR_MOREDATA = MAKE_D3DHRESULT(2151);
// A lost device cannot be reset yet, while D3DERR_DEVICENOTRESET says that Reset may now be tried;
// a recovery loop has to tell the two apart.
constexpr HRESULT D3DERR_DEVICELOST = MAKE_D3DHRESULT(2152);
constexpr HRESULT D3DERR_DEVICENOTRESET = MAKE_D3DHRESULT(2153);
constexpr HRESULT D3DERR_NOTAVAILABLE = MAKE_D3DHRESULT(2154);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = MAKE_D3DHRESULT(380);
constexpr HRESULT D3DERR_INVALIDDEVICE = MAKE_D3DHRESULT(2155);
constexpr HRESULT D3DERR_INVALIDCALL = MAKE_D3DHRESULT(2156);
constexpr HRESULT D3DERR_DRIVERINVALIDCALL = MAKE_D3DHRESULT(2157);
constexpr HRESULT D3DERR_WASSTILLDRAWING = MAKE_D3DHRESULT(540);
constexpr HRESULT D3DOK_NOAUTOGEN = MAKE_D3DSTATUS(2159);

constexpr UINT D3D_SDK_VERSION = 32;
constexpr UINT D3DADAPTER_DEFAULT = 0;

// ---------------------------------------------------------------------------
// Enumerations (plain DWORD constants with the documented values)
using D3DCOLOR = DWORD;
// Each channel is cut to 8 bits before it is shifted, so an oversized value cannot spill into its
// neighbour: (0x80, 0x1FF, 0, 0) gives 0x80FF0000. The value wraps and is not clamped, so 256
// becomes 0.
constexpr D3DCOLOR D3DCOLOR_ARGB(DWORD a, DWORD r, DWORD g, DWORD b)
{
    return ((a & 0xFF) << 24) | ((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
}
// Alpha is forced to 0xFF, which makes the colour opaque: (255, 128, 0) gives 0xFFFF8000.
constexpr D3DCOLOR D3DCOLOR_XRGB(DWORD r, DWORD g, DWORD b) { return D3DCOLOR_ARGB(0xFF, r, g, b); }
// Only the argument order differs; the packed result is still alpha-first. (1, 2, 3, 4) gives
// 0x04010203.
constexpr D3DCOLOR D3DCOLOR_RGBA(DWORD r, DWORD g, DWORD b, DWORD a) { return D3DCOLOR_ARGB(a, r, g, b); }

using D3DFORMAT = DWORD;
constexpr D3DFORMAT D3DFMT_UNKNOWN = 0;
constexpr D3DFORMAT D3DFMT_R8G8B8 = 20;
// Format names list the channels from the highest bit down, so on a little-endian machine these
// pixels lie in memory as the bytes B, G, R, A.
constexpr D3DFORMAT D3DFMT_A8R8G8B8 = 21;
constexpr D3DFORMAT D3DFMT_X8R8G8B8 = 22;
constexpr D3DFORMAT D3DFMT_R5G6B5 = 23;
constexpr D3DFORMAT D3DFMT_X1R5G5B5 = 24;
constexpr D3DFORMAT D3DFMT_A1R5G5B5 = 25;
constexpr D3DFORMAT D3DFMT_A4R4G4B4 = 26;
constexpr D3DFORMAT D3DFMT_R3G3B2 = 27;
constexpr D3DFORMAT D3DFMT_A8 = 28;
constexpr D3DFORMAT D3DFMT_X4R4G4B4 = 30;
// Red sits in the lowest byte here, so little-endian memory holds R, G, B, A. Treating this as
// D3DFMT_A8R8G8B8 swaps red and blue.
constexpr D3DFORMAT D3DFMT_A8B8G8R8 = 32;
constexpr D3DFORMAT D3DFMT_X8B8G8R8 = 33;
constexpr D3DFORMAT D3DFMT_P8 = 41;
constexpr D3DFORMAT D3DFMT_L8 = 50;
constexpr D3DFORMAT D3DFMT_D16_LOCKABLE = 70;
constexpr D3DFORMAT D3DFMT_D32 = 71;
constexpr D3DFORMAT D3DFMT_D15S1 = 73;
constexpr D3DFORMAT D3DFMT_D24S8 = 75;
constexpr D3DFORMAT D3DFMT_D24X8 = 77;
constexpr D3DFORMAT D3DFMT_D24X4S4 = 79;
constexpr D3DFORMAT D3DFMT_D16 = 80;
// The two index formats have no place in a texture; they tell DrawIndexedPrimitiveUP whether its
// index data holds 16-bit or 32-bit entries.
constexpr D3DFORMAT D3DFMT_INDEX16 = 101;
constexpr D3DFORMAT D3DFMT_INDEX32 = 102;
constexpr D3DFORMAT D3DFMT_VERTEXDATA = 100;
// The first character lands in the lowest byte, so a little-endian dump of the value spells the
// code in order. 'D','X','T','1' gives 0x31545844, far above the small numbers of the plain
// formats.
constexpr D3DFORMAT MAKEFOURCC(char a, char b, char c, char d)
{
    // The cast to BYTE comes before the widening: where char is signed, a character above 0x7F
    // would otherwise sign-extend and set the higher bytes of the result.
    return static_cast<DWORD>(static_cast<BYTE>(a)) | (static_cast<DWORD>(static_cast<BYTE>(b)) << 8) |
           (static_cast<DWORD>(static_cast<BYTE>(c)) << 16) | (static_cast<DWORD>(static_cast<BYTE>(d)) << 24);
}
// The DXT formats store blocks of 4x4 pixels, 8 bytes a block for DXT1 and 16 for the other four,
// so sizes come from block counts. A 64x64 DXT1 image takes 16 * 16 * 8 = 2048 bytes.
constexpr D3DFORMAT D3DFMT_DXT1 = MAKEFOURCC('D', 'X', 'T', '1');
// DXT2 and DXT4 share the block layout of DXT3 and DXT5; they differ in declaring the colours
// already multiplied by alpha.
constexpr D3DFORMAT D3DFMT_DXT2 = MAKEFOURCC('D', 'X', 'T', '2');
constexpr D3DFORMAT D3DFMT_DXT3 = MAKEFOURCC('D', 'X', 'T', '3');
constexpr D3DFORMAT D3DFMT_DXT4 = MAKEFOURCC('D', 'X', 'T', '4');
constexpr D3DFORMAT D3DFMT_DXT5 = MAKEFOURCC('D', 'X', 'T', '5');

using D3DDEVTYPE = DWORD;
constexpr D3DDEVTYPE D3DDEVTYPE_HAL = 1;
constexpr D3DDEVTYPE D3DDEVTYPE_REF = 2;
constexpr D3DDEVTYPE D3DDEVTYPE_SW = 3;
constexpr D3DDEVTYPE D3DDEVTYPE_NULLREF = 4;

using D3DRESOURCETYPE = DWORD;
constexpr D3DRESOURCETYPE D3DRTYPE_SURFACE = 1;
constexpr D3DRESOURCETYPE D3DRTYPE_VOLUME = 2;
constexpr D3DRESOURCETYPE D3DRTYPE_TEXTURE = 3;
constexpr D3DRESOURCETYPE D3DRTYPE_VOLUMETEXTURE = 4;
constexpr D3DRESOURCETYPE D3DRTYPE_CUBETEXTURE = 5;
constexpr D3DRESOURCETYPE D3DRTYPE_VERTEXBUFFER = 6;
constexpr D3DRESOURCETYPE D3DRTYPE_INDEXBUFFER = 7;

using D3DPOOL = DWORD;
// Resources in the default pool have to be released before the device is reset, whereas managed
// ones survive it through their system-memory copy.
constexpr D3DPOOL D3DPOOL_DEFAULT = 0;
constexpr D3DPOOL D3DPOOL_MANAGED = 1;
constexpr D3DPOOL D3DPOOL_SYSTEMMEM = 2;
// Scratch resources can be created and locked but not bound to the device, which is what sets them
// apart from D3DPOOL_SYSTEMMEM.
constexpr D3DPOOL D3DPOOL_SCRATCH = 3;

constexpr DWORD D3DUSAGE_RENDERTARGET = 0x00000001;
constexpr DWORD D3DUSAGE_DEPTHSTENCIL = 0x00000002;
constexpr DWORD D3DUSAGE_WRITEONLY = 0x00000008;
constexpr DWORD D3DUSAGE_SOFTWAREPROCESSING = 0x00000010;
constexpr DWORD D3DUSAGE_DONOTCLIP = 0x00000020;
constexpr DWORD D3DUSAGE_POINTS = 0x00000040;
constexpr DWORD D3DUSAGE_DYNAMIC = 0x00000200;
constexpr DWORD D3DUSAGE_AUTOGENMIPMAP = 0x00000400;
// Belongs to the usage argument of CheckDeviceFormat, where it asks whether the format can be
// filtered; it is not a creation flag.
constexpr DWORD D3DUSAGE_QUERY_FILTER = 0x00020000;

constexpr DWORD D3DLOCK_READONLY = 0x00000010;
// After a discarding lock the old contents are undefined, so the caller has to write everything it
// later wants to draw from.
constexpr DWORD D3DLOCK_DISCARD = 0x00002000;
// A promise by the caller not to touch data that earlier draws may still be reading.
constexpr DWORD D3DLOCK_NOOVERWRITE = 0x00001000;
constexpr DWORD D3DLOCK_NOSYSLOCK = 0x00000800;
// Suppresses the automatic marking of the locked area as changed; the caller then reports changes
// itself with AddDirtyRect.
constexpr DWORD D3DLOCK_NO_DIRTY_UPDATE = 0x00008000;

constexpr DWORD D3DCREATE_FPU_PRESERVE = 0x00000002;
constexpr DWORD D3DCREATE_MULTITHREADED = 0x00000004;
constexpr DWORD D3DCREATE_PUREDEVICE = 0x00000010;
// The software, hardware and mixed bits are alternatives: device creation expects exactly one of
// them, combined with the other flags as needed.
constexpr DWORD D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x00000020;
constexpr DWORD D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x00000040;
constexpr DWORD D3DCREATE_MIXED_VERTEXPROCESSING = 0x00000080;

using D3DSWAPEFFECT = DWORD;
// With this effect the back buffer contents are undefined after Present, so a frame must not build
// on the pixels of the one before.
constexpr D3DSWAPEFFECT D3DSWAPEFFECT_DISCARD = 1;
constexpr D3DSWAPEFFECT D3DSWAPEFFECT_FLIP = 2;
constexpr D3DSWAPEFFECT D3DSWAPEFFECT_COPY = 3;

constexpr DWORD D3DPRESENTFLAG_LOCKABLE_BACKBUFFER = 0x00000001;
constexpr DWORD D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL = 0x00000002;
constexpr UINT D3DPRESENT_INTERVAL_DEFAULT = 0x00000000;
constexpr UINT D3DPRESENT_INTERVAL_ONE = 0x00000001;
// The top bit is set, so the value fits an unsigned 32-bit type but not a positive int.
constexpr UINT D3DPRESENT_INTERVAL_IMMEDIATE = 0x80000000;

using D3DMULTISAMPLE_TYPE = DWORD;
constexpr D3DMULTISAMPLE_TYPE D3DMULTISAMPLE_NONE = 0;

using D3DBACKBUFFER_TYPE = DWORD;
constexpr D3DBACKBUFFER_TYPE D3DBACKBUFFER_TYPE_MONO = 0;

constexpr DWORD D3DCLEAR_TARGET = 0x00000001;
constexpr DWORD D3DCLEAR_ZBUFFER = 0x00000002;
constexpr DWORD D3DCLEAR_STENCIL = 0x00000004;

using D3DPRIMITIVETYPE = DWORD;
// Draw calls count primitives, not vertices. For n primitives a point list reads n vertices, a
// line list 2n and a line strip n + 1.
constexpr D3DPRIMITIVETYPE D3DPT_POINTLIST = 1;
constexpr D3DPRIMITIVETYPE D3DPT_LINELIST = 2;
constexpr D3DPRIMITIVETYPE D3DPT_LINESTRIP = 3;
// A triangle list reads 3n vertices, a strip or a fan n + 2: ten triangles take 30 vertices as a
// list and 12 as a strip.
constexpr D3DPRIMITIVETYPE D3DPT_TRIANGLELIST = 4;
constexpr D3DPRIMITIVETYPE D3DPT_TRIANGLESTRIP = 5;
constexpr D3DPRIMITIVETYPE D3DPT_TRIANGLEFAN = 6;

using D3DTRANSFORMSTATETYPE = DWORD;
constexpr D3DTRANSFORMSTATETYPE D3DTS_VIEW = 2;
constexpr D3DTRANSFORMSTATETYPE D3DTS_PROJECTION = 3;
// The matrix of texture stage n is 16 + n, for n from 0 to 7.
constexpr D3DTRANSFORMSTATETYPE D3DTS_TEXTURE0 = 16;
constexpr D3DTRANSFORMSTATETYPE D3DTS_TEXTURE1 = 17;
constexpr D3DTRANSFORMSTATETYPE D3DTS_TEXTURE2 = 18;
constexpr D3DTRANSFORMSTATETYPE D3DTS_TEXTURE3 = 19;
constexpr D3DTRANSFORMSTATETYPE D3DTS_TEXTURE4 = 20;
constexpr D3DTRANSFORMSTATETYPE D3DTS_TEXTURE5 = 21;
constexpr D3DTRANSFORMSTATETYPE D3DTS_TEXTURE6 = 22;
constexpr D3DTRANSFORMSTATETYPE D3DTS_TEXTURE7 = 23;
// World matrices start at 256, above the view, projection and texture numbers: index 0 equals
// D3DTS_WORLD and index 2 gives 258, the value of D3DTS_WORLD2. The index is not range-checked.
constexpr D3DTRANSFORMSTATETYPE D3DTS_WORLDMATRIX(DWORD index) { return index + 256; }
constexpr D3DTRANSFORMSTATETYPE D3DTS_WORLD = 256;
constexpr D3DTRANSFORMSTATETYPE D3DTS_WORLD1 = 257;
constexpr D3DTRANSFORMSTATETYPE D3DTS_WORLD2 = 258;
constexpr D3DTRANSFORMSTATETYPE D3DTS_WORLD3 = 259;

// Render states
using D3DRENDERSTATETYPE = DWORD;
// State numbers have gaps and run up to 209 here, so a table indexed directly by state needs at
// least 210 entries. Values travel as DWORDs whatever their meaning: switches, enumerators,
// colours or the bits of a float.
constexpr DWORD D3DRS_ZENABLE = 7;
constexpr DWORD D3DRS_FILLMODE = 8;
constexpr DWORD D3DRS_SHADEMODE = 9;
constexpr DWORD D3DRS_ZWRITEENABLE = 14;
constexpr DWORD D3DRS_ALPHATESTENABLE = 15;
constexpr DWORD D3DRS_LASTPIXEL = 16;
constexpr DWORD D3DRS_SRCBLEND = 19;
constexpr DWORD D3DRS_DESTBLEND = 20;
constexpr DWORD D3DRS_CULLMODE = 22;
constexpr DWORD D3DRS_ZFUNC = 23;
// The reference is an integer from 0 to 255 rather than a float, so half coverage is about 128.
constexpr DWORD D3DRS_ALPHAREF = 24;
constexpr DWORD D3DRS_ALPHAFUNC = 25;
constexpr DWORD D3DRS_DITHERENABLE = 26;
constexpr DWORD D3DRS_ALPHABLENDENABLE = 27;
constexpr DWORD D3DRS_FOGENABLE = 28;
constexpr DWORD D3DRS_SPECULARENABLE = 29;
constexpr DWORD D3DRS_FOGCOLOR = 34;
constexpr DWORD D3DRS_FOGTABLEMODE = 35;
// Fog start, end and density are floats passed by bit pattern: 1.0f goes in as 0x3F800000. A
// numeric cast to DWORD would pass 1, which reads back as a tiny denormal.
constexpr DWORD D3DRS_FOGSTART = 36;
constexpr DWORD D3DRS_FOGEND = 37;
constexpr DWORD D3DRS_FOGDENSITY = 38;
constexpr DWORD D3DRS_RANGEFOGENABLE = 48;
constexpr DWORD D3DRS_STENCILENABLE = 52;
constexpr DWORD D3DRS_STENCILFAIL = 53;
constexpr DWORD D3DRS_STENCILZFAIL = 54;
constexpr DWORD D3DRS_STENCILPASS = 55;
constexpr DWORD D3DRS_STENCILFUNC = 56;
constexpr DWORD D3DRS_STENCILREF = 57;
constexpr DWORD D3DRS_STENCILMASK = 58;
constexpr DWORD D3DRS_STENCILWRITEMASK = 59;
// One ARGB colour shared by the texture stages, read through D3DTA_TFACTOR and by
// D3DTOP_BLENDFACTORALPHA.
constexpr DWORD D3DRS_TEXTUREFACTOR = 60;
constexpr DWORD D3DRS_WRAP0 = 128;
constexpr DWORD D3DRS_WRAP1 = 129;
constexpr DWORD D3DRS_WRAP2 = 130;
constexpr DWORD D3DRS_WRAP3 = 131;
constexpr DWORD D3DRS_WRAP4 = 132;
constexpr DWORD D3DRS_WRAP5 = 133;
constexpr DWORD D3DRS_WRAP6 = 134;
constexpr DWORD D3DRS_WRAP7 = 135;
constexpr DWORD D3DRS_CLIPPING = 136;
constexpr DWORD D3DRS_LIGHTING = 137;
constexpr DWORD D3DRS_AMBIENT = 139;
constexpr DWORD D3DRS_FOGVERTEXMODE = 140;
constexpr DWORD D3DRS_COLORVERTEX = 141;
constexpr DWORD D3DRS_LOCALVIEWER = 142;
constexpr DWORD D3DRS_NORMALIZENORMALS = 143;
// The four material-source states take D3DMCS values and matter only while lighting and
// D3DRS_COLORVERTEX are both on.
constexpr DWORD D3DRS_DIFFUSEMATERIALSOURCE = 145;
constexpr DWORD D3DRS_SPECULARMATERIALSOURCE = 146;
constexpr DWORD D3DRS_AMBIENTMATERIALSOURCE = 147;
constexpr DWORD D3DRS_EMISSIVEMATERIALSOURCE = 148;
constexpr DWORD D3DRS_VERTEXBLEND = 151;
constexpr DWORD D3DRS_CLIPPLANEENABLE = 152;
// The point sizes and the three scale factors are also floats passed as their bits.
constexpr DWORD D3DRS_POINTSIZE = 154;
constexpr DWORD D3DRS_POINTSIZE_MIN = 155;
constexpr DWORD D3DRS_POINTSPRITEENABLE = 156;
constexpr DWORD D3DRS_POINTSCALEENABLE = 157;
constexpr DWORD D3DRS_POINTSCALE_A = 158;
constexpr DWORD D3DRS_POINTSCALE_B = 159;
constexpr DWORD D3DRS_POINTSCALE_C = 160;
constexpr DWORD D3DRS_MULTISAMPLEANTIALIAS = 161;
constexpr DWORD D3DRS_MULTISAMPLEMASK = 162;
constexpr DWORD D3DRS_PATCHEDGESTYLE = 163;
constexpr DWORD D3DRS_DEBUGMONITORTOKEN = 165;
constexpr DWORD D3DRS_POINTSIZE_MAX = 166;
constexpr DWORD D3DRS_INDEXEDVERTEXBLENDENABLE = 167;
constexpr DWORD D3DRS_COLORWRITEENABLE = 168;
constexpr DWORD D3DRS_TWEENFACTOR = 170;
constexpr DWORD D3DRS_BLENDOP = 171;
constexpr DWORD D3DRS_POSITIONDEGREE = 172;
constexpr DWORD D3DRS_NORMALDEGREE = 173;
constexpr DWORD D3DRS_SCISSORTESTENABLE = 174;
// Slope-scaled bias, like D3DRS_DEPTHBIAS, is a float carried in the DWORD.
constexpr DWORD D3DRS_SLOPESCALEDEPTHBIAS = 175;
constexpr DWORD D3DRS_ANTIALIASEDLINEENABLE = 176;
constexpr DWORD D3DRS_MINTESSELLATIONLEVEL = 178;
constexpr DWORD D3DRS_MAXTESSELLATIONLEVEL = 179;
constexpr DWORD D3DRS_ADAPTIVETESS_X = 180;
constexpr DWORD D3DRS_ADAPTIVETESS_Y = 181;
constexpr DWORD D3DRS_ADAPTIVETESS_Z = 182;
constexpr DWORD D3DRS_ADAPTIVETESS_W = 183;
constexpr DWORD D3DRS_ENABLEADAPTIVETESSELLATION = 184;
constexpr DWORD D3DRS_TWOSIDEDSTENCILMODE = 185;
// The CCW stencil states apply to counter-clockwise triangles while D3DRS_TWOSIDEDSTENCILMODE is
// on; the plain stencil states then cover the clockwise ones. Reference and masks stay shared.
constexpr DWORD D3DRS_CCW_STENCILFAIL = 186;
constexpr DWORD D3DRS_CCW_STENCILZFAIL = 187;
constexpr DWORD D3DRS_CCW_STENCILPASS = 188;
constexpr DWORD D3DRS_CCW_STENCILFUNC = 189;
// Write masks for render targets 1 to 3. They do not follow on from target 0, whose mask is state
// 168, so the number cannot be computed from the target index in one step.
constexpr DWORD D3DRS_COLORWRITEENABLE1 = 190;
constexpr DWORD D3DRS_COLORWRITEENABLE2 = 191;
constexpr DWORD D3DRS_COLORWRITEENABLE3 = 192;
constexpr DWORD D3DRS_BLENDFACTOR = 193;
constexpr DWORD D3DRS_SRGBWRITEENABLE = 194;
constexpr DWORD D3DRS_DEPTHBIAS = 195;
// The second half of the wrap states is not adjacent to the first: set n is 128 + n up to 7 and
// 190 + n from 8 to 15, so a loop over all sixteen must switch base.
constexpr DWORD D3DRS_WRAP8 = 198;
constexpr DWORD D3DRS_WRAP9 = 199;
constexpr DWORD D3DRS_WRAP10 = 200;
constexpr DWORD D3DRS_WRAP11 = 201;
constexpr DWORD D3DRS_WRAP12 = 202;
constexpr DWORD D3DRS_WRAP13 = 203;
constexpr DWORD D3DRS_WRAP14 = 204;
constexpr DWORD D3DRS_WRAP15 = 205;
// While this is off, the alpha channel uses the same factors and operation as the colour, and the
// three states that follow have no effect.
constexpr DWORD D3DRS_SEPARATEALPHABLENDENABLE = 206;
constexpr DWORD D3DRS_SRCBLENDALPHA = 207;
constexpr DWORD D3DRS_DESTBLENDALPHA = 208;
constexpr DWORD D3DRS_BLENDOPALPHA = 209;

constexpr DWORD D3DZB_FALSE = 0;
constexpr DWORD D3DZB_TRUE = 1;
constexpr DWORD D3DFILL_POINT = 1;
constexpr DWORD D3DFILL_WIREFRAME = 2;
constexpr DWORD D3DFILL_SOLID = 3;
constexpr DWORD D3DSHADE_FLAT = 1;
constexpr DWORD D3DSHADE_GOURAUD = 2;
// The value names the winding that is thrown away, so D3DCULL_CCW keeps clockwise triangles.
constexpr DWORD D3DCULL_NONE = 1;
constexpr DWORD D3DCULL_CW = 2;
constexpr DWORD D3DCULL_CCW = 3;

// The tests run in the same order as OpenGL's comparison constants, which start at 0x0200. Adding
// 0x01FF converts one: D3DCMP_LESSEQUAL, 4, gives 0x0203, GL_LEQUAL.
constexpr DWORD D3DCMP_NEVER = 1;
constexpr DWORD D3DCMP_LESS = 2;
constexpr DWORD D3DCMP_EQUAL = 3;
constexpr DWORD D3DCMP_LESSEQUAL = 4;
constexpr DWORD D3DCMP_GREATER = 5;
constexpr DWORD D3DCMP_NOTEQUAL = 6;
constexpr DWORD D3DCMP_GREATEREQUAL = 7;
constexpr DWORD D3DCMP_ALWAYS = 8;

// Factors start at 1, so a zeroed state is not a valid factor and does not mean D3DBLEND_ZERO.
constexpr DWORD D3DBLEND_ZERO = 1;
constexpr DWORD D3DBLEND_ONE = 2;
constexpr DWORD D3DBLEND_SRCCOLOR = 3;
constexpr DWORD D3DBLEND_INVSRCCOLOR = 4;
constexpr DWORD D3DBLEND_SRCALPHA = 5;
constexpr DWORD D3DBLEND_INVSRCALPHA = 6;
constexpr DWORD D3DBLEND_DESTALPHA = 7;
constexpr DWORD D3DBLEND_INVDESTALPHA = 8;
constexpr DWORD D3DBLEND_DESTCOLOR = 9;
constexpr DWORD D3DBLEND_INVDESTCOLOR = 10;
// Scales the colour by the smaller of source alpha and 1 - destination alpha, and the alpha by 1.
// With alphas 0.75 and 0.5 the colour factor is 0.5.
constexpr DWORD D3DBLEND_SRCALPHASAT = 11;
// The two BOTH factors are set as the source factor but decide both sides, overriding the
// destination factor: source alpha with its inverse, or the reverse.
constexpr DWORD D3DBLEND_BOTHSRCALPHA = 12;
constexpr DWORD D3DBLEND_BOTHINVSRCALPHA = 13;
constexpr DWORD D3DBLEND_BLENDFACTOR = 14;
constexpr DWORD D3DBLEND_INVBLENDFACTOR = 15;

constexpr DWORD D3DBLENDOP_ADD = 1;
// Computes source minus destination; D3DBLENDOP_REVSUBTRACT swaps the two.
constexpr DWORD D3DBLENDOP_SUBTRACT = 2;
constexpr DWORD D3DBLENDOP_REVSUBTRACT = 3;
// Minimum and maximum compare the raw colours, so the blend factors do not take part.
constexpr DWORD D3DBLENDOP_MIN = 4;
constexpr DWORD D3DBLENDOP_MAX = 5;

constexpr DWORD D3DSTENCILOP_KEEP = 1;
constexpr DWORD D3DSTENCILOP_ZERO = 2;
constexpr DWORD D3DSTENCILOP_REPLACE = 3;
// The saturating forms stop at the ends of the range, while D3DSTENCILOP_INCR and
// D3DSTENCILOP_DECR wrap: in an 8-bit buffer INCRSAT keeps 255 at 255 and INCR turns it into 0.
constexpr DWORD D3DSTENCILOP_INCRSAT = 4;
constexpr DWORD D3DSTENCILOP_DECRSAT = 5;
constexpr DWORD D3DSTENCILOP_INVERT = 6;
constexpr DWORD D3DSTENCILOP_INCR = 7;
constexpr DWORD D3DSTENCILOP_DECR = 8;

constexpr DWORD D3DFOG_NONE = 0;
constexpr DWORD D3DFOG_EXP = 1;
constexpr DWORD D3DFOG_EXP2 = 2;
// Linear fog keeps (end - d) / (end - start) of the object's colour: with start 10 and end 50,
// distance 20 keeps 0.75. The exponential modes use the density and ignore start and end.
constexpr DWORD D3DFOG_LINEAR = 3;

constexpr DWORD D3DMCS_MATERIAL = 0;
constexpr DWORD D3DMCS_COLOR1 = 1;
constexpr DWORD D3DMCS_COLOR2 = 2;

constexpr DWORD D3DVBF_DISABLE = 0;
// The count is of stored weights, and one more matrix than that is blended, its weight being 1
// minus the sum of the others. With two weights 0.5 and 0.25 the third matrix gets 0.25.
constexpr DWORD D3DVBF_1WEIGHTS = 1;
constexpr DWORD D3DVBF_2WEIGHTS = 2;
constexpr DWORD D3DVBF_3WEIGHTS = 3;
constexpr DWORD D3DVBF_TWEENING = 255;
// Uses a single matrix with weight 1 and stands outside the run of small numbers, so the value
// cannot be taken as a weight count.
constexpr DWORD D3DVBF_0WEIGHTS = 256;

// One bit per channel; 15 writes all four and 0 leaves the colour target unchanged.
constexpr DWORD D3DCOLORWRITEENABLE_RED = 1;
constexpr DWORD D3DCOLORWRITEENABLE_GREEN = 2;
constexpr DWORD D3DCOLORWRITEENABLE_BLUE = 4;
constexpr DWORD D3DCOLORWRITEENABLE_ALPHA = 8;

// Texture-stage states
using D3DTEXTURESTAGESTATETYPE = DWORD;
constexpr DWORD D3DTSS_COLOROP = 1;
constexpr DWORD D3DTSS_COLORARG1 = 2;
constexpr DWORD D3DTSS_COLORARG2 = 3;
constexpr DWORD D3DTSS_ALPHAOP = 4;
constexpr DWORD D3DTSS_ALPHAARG1 = 5;
constexpr DWORD D3DTSS_ALPHAARG2 = 6;
// The four matrix entries, and the luminance scale and offset below, are floats passed by bit
// pattern.
constexpr DWORD D3DTSS_BUMPENVMAT00 = 7;
constexpr DWORD D3DTSS_BUMPENVMAT01 = 8;
constexpr DWORD D3DTSS_BUMPENVMAT10 = 9;
constexpr DWORD D3DTSS_BUMPENVMAT11 = 10;
// The low 16 bits choose the coordinate set and the high bits how coordinates are generated, so a
// reader has to separate the halves.
constexpr DWORD D3DTSS_TEXCOORDINDEX = 11;
constexpr DWORD D3DTSS_BUMPENVLSCALE = 22;
constexpr DWORD D3DTSS_BUMPENVLOFFSET = 23;
constexpr DWORD D3DTSS_TEXTURETRANSFORMFLAGS = 24;
// The third operand, read by D3DTOP_MULTIPLYADD and D3DTOP_LERP and ignored by the two-operand
// operations.
constexpr DWORD D3DTSS_COLORARG0 = 26;
constexpr DWORD D3DTSS_ALPHAARG0 = 27;
constexpr DWORD D3DTSS_RESULTARG = 28;
constexpr DWORD D3DTSS_CONSTANT = 32;

// As a colour operation this ends the cascade: the stage and those after it are skipped, whatever
// they are set to.
constexpr DWORD D3DTOP_DISABLE = 1;
constexpr DWORD D3DTOP_SELECTARG1 = 2;
constexpr DWORD D3DTOP_SELECTARG2 = 3;
// The product may be doubled or quadrupled before clamping to 1: for 0.5 and 0.75 the three forms
// give 0.375, 0.75 and 1.
constexpr DWORD D3DTOP_MODULATE = 4;
constexpr DWORD D3DTOP_MODULATE2X = 5;
constexpr DWORD D3DTOP_MODULATE4X = 6;
constexpr DWORD D3DTOP_ADD = 7;
// Adds and then subtracts 0.5, so that an operand of 0.5 changes nothing: 0.75 and 0.5 give 0.75.
// The 2X form doubles that result.
constexpr DWORD D3DTOP_ADDSIGNED = 8;
constexpr DWORD D3DTOP_ADDSIGNED2X = 9;
constexpr DWORD D3DTOP_SUBTRACT = 10;
// The sum less the product: 0.5 and 0.5 give 0.75, so two operands within 0 to 1 do not exceed 1.
constexpr DWORD D3DTOP_ADDSMOOTH = 11;
// The blend operations compute arg1 * a + arg2 * (1 - a) and differ in where a comes from: diffuse
// colour, texture, texture factor or the previous stage.
constexpr DWORD D3DTOP_BLENDDIFFUSEALPHA = 12;
constexpr DWORD D3DTOP_BLENDTEXTUREALPHA = 13;
constexpr DWORD D3DTOP_BLENDFACTORALPHA = 14;
// Expects the first argument already multiplied by its alpha and so adds it unscaled: arg1 + arg2
// * (1 - a).
constexpr DWORD D3DTOP_BLENDTEXTUREALPHAPM = 15;
constexpr DWORD D3DTOP_BLENDCURRENTALPHA = 16;
constexpr DWORD D3DTOP_PREMODULATE = 17;
constexpr DWORD D3DTOP_MODULATEALPHA_ADDCOLOR = 18;
constexpr DWORD D3DTOP_MODULATECOLOR_ADDALPHA = 19;
constexpr DWORD D3DTOP_MODULATEINVALPHA_ADDCOLOR = 20;
constexpr DWORD D3DTOP_MODULATEINVCOLOR_ADDALPHA = 21;
constexpr DWORD D3DTOP_BUMPENVMAP = 22;
constexpr DWORD D3DTOP_BUMPENVMAPLUMINANCE = 23;
constexpr DWORD D3DTOP_DOTPRODUCT3 = 24;
// Computes arg0 + arg1 * arg2, whereas D3DTOP_LERP uses arg0 as the weight: arg0 * arg1 + (1 -
// arg0) * arg2.
constexpr DWORD D3DTOP_MULTIPLYADD = 25;
constexpr DWORD D3DTOP_LERP = 26;

// The source is a number in the low four bits and the modifiers are flags above it, so mask before
// comparing: 0x12 & 0x0F is 2, the texture, with the complement flag set.
constexpr DWORD D3DTA_SELECTMASK = 0x0000000F;
constexpr DWORD D3DTA_DIFFUSE = 0x00000000;
// The result of the previous stage; at stage 0, where there is none, it reads as the diffuse
// colour.
constexpr DWORD D3DTA_CURRENT = 0x00000001;
constexpr DWORD D3DTA_TEXTURE = 0x00000002;
constexpr DWORD D3DTA_TFACTOR = 0x00000003;
constexpr DWORD D3DTA_SPECULAR = 0x00000004;
constexpr DWORD D3DTA_TEMP = 0x00000005;
constexpr DWORD D3DTA_CONSTANT = 0x00000006;
// Modifiers can be combined: D3DTA_TEXTURE with both flags is 0x32 and supplies 1 - texture alpha
// in each colour channel.
constexpr DWORD D3DTA_COMPLEMENT = 0x00000010;
constexpr DWORD D3DTA_ALPHAREPLICATE = 0x00000020;

// Zero, so a bare coordinate set number is a complete D3DTSS_TEXCOORDINDEX value.
constexpr DWORD D3DTSS_TCI_PASSTHRU = 0x00000000;
constexpr DWORD D3DTTFF_DISABLE = 0;

// Sampler states
using D3DSAMPLERSTATETYPE = DWORD;
constexpr DWORD D3DSAMP_ADDRESSU = 1;
constexpr DWORD D3DSAMP_ADDRESSV = 2;
constexpr DWORD D3DSAMP_ADDRESSW = 3;
constexpr DWORD D3DSAMP_BORDERCOLOR = 4;
constexpr DWORD D3DSAMP_MAGFILTER = 5;
constexpr DWORD D3DSAMP_MINFILTER = 6;
constexpr DWORD D3DSAMP_MIPFILTER = 7;
// A signed float passed as its bits.
constexpr DWORD D3DSAMP_MIPMAPLODBIAS = 8;
// Names the largest level that may be used, counted from 0 at full size, so raising it makes
// textures coarser.
constexpr DWORD D3DSAMP_MAXMIPLEVEL = 9;
constexpr DWORD D3DSAMP_MAXANISOTROPY = 10;
constexpr DWORD D3DSAMP_SRGBTEXTURE = 11;
constexpr DWORD D3DSAMP_ELEMENTINDEX = 12;
constexpr DWORD D3DSAMP_DMAPOFFSET = 13;

using D3DTEXTUREFILTERTYPE = DWORD;
// As the mip filter this turns mipmapping off, and only the largest permitted level is sampled.
constexpr DWORD D3DTEXF_NONE = 0;
constexpr DWORD D3DTEXF_POINT = 1;
constexpr DWORD D3DTEXF_LINEAR = 2;
constexpr DWORD D3DTEXF_ANISOTROPIC = 3;

// At coordinate 1.25, wrapping samples 0.25, mirroring 0.75 and clamping the edge texel; the
// border mode returns D3DSAMP_BORDERCOLOR instead.
constexpr DWORD D3DTADDRESS_WRAP = 1;
constexpr DWORD D3DTADDRESS_MIRROR = 2;
constexpr DWORD D3DTADDRESS_CLAMP = 3;
constexpr DWORD D3DTADDRESS_BORDER = 4;
constexpr DWORD D3DTADDRESS_MIRRORONCE = 5;

// Flexible vertex format bits
constexpr DWORD D3DFVF_RESERVED0 = 0x001;
// The position is an enumerated field, not a set of flags: D3DFVF_XYZB1, 6, contains the bits of
// both D3DFVF_XYZ and D3DFVF_XYZRHW. Mask with this and compare for equality; a single-bit test
// misreads blended vertices.
constexpr DWORD D3DFVF_POSITION_MASK = 0x400E;
constexpr DWORD D3DFVF_XYZ = 0x002;
// Four floats already in screen space, so such vertices bypass the transforms and the lighting.
constexpr DWORD D3DFVF_XYZRHW = 0x004;
// Blended positions hold three floats plus one to five blend values, 12 + 4n bytes: D3DFVF_XYZB3
// takes 24.
constexpr DWORD D3DFVF_XYZB1 = 0x006;
constexpr DWORD D3DFVF_XYZB2 = 0x008;
constexpr DWORD D3DFVF_XYZB3 = 0x00A;
constexpr DWORD D3DFVF_XYZB4 = 0x00C;
constexpr DWORD D3DFVF_XYZB5 = 0x00E;
constexpr DWORD D3DFVF_XYZW = 0x4002;
// Components follow the position in fixed order: normal (12 bytes), point size (4), diffuse (4),
// specular (4), then texture coordinates. Bits say which are present, so each offset depends on
// those before it.
constexpr DWORD D3DFVF_NORMAL = 0x010;
constexpr DWORD D3DFVF_PSIZE = 0x020;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_SPECULAR = 0x080;
// The number of coordinate sets is (fvf & mask) >> 8. 0x144 is D3DFVF_XYZRHW, diffuse and one set,
// a vertex of 16 + 4 + 8 = 28 bytes with the default two-float set.
constexpr DWORD D3DFVF_TEXCOUNT_MASK = 0xF00;
constexpr DWORD D3DFVF_TEXCOUNT_SHIFT = 8;
constexpr DWORD D3DFVF_TEX0 = 0x000;
constexpr DWORD D3DFVF_TEX1 = 0x100;
constexpr DWORD D3DFVF_TEX2 = 0x200;
constexpr DWORD D3DFVF_TEX3 = 0x300;
constexpr DWORD D3DFVF_TEX4 = 0x400;
constexpr DWORD D3DFVF_TEX5 = 0x500;
constexpr DWORD D3DFVF_TEX6 = 0x600;
constexpr DWORD D3DFVF_TEX7 = 0x700;
constexpr DWORD D3DFVF_TEX8 = 0x800;
// The float count of texture coordinate set i, in two bits from bit 16.
constexpr DWORD D3DFVF_TEXTUREFORMAT1 = 3;
// Two floats is coded as 0, so a format that leaves the size bits out describes two-dimensional
// coordinates in each set.
constexpr DWORD D3DFVF_TEXTUREFORMAT2 = 0;
constexpr DWORD D3DFVF_TEXTUREFORMAT3 = 1;
constexpr DWORD D3DFVF_TEXTUREFORMAT4 = 2;
// Set i uses bits 16 + 2i and 17 + 2i, so i must lie between 0 and 7; 8 would shift by 32, which
// is undefined. Set 1 with one float gives 3 << 18 = 0xC0000.
constexpr DWORD D3DFVF_TEXCOORDSIZE1(int i) { return D3DFVF_TEXTUREFORMAT1 << (i * 2 + 16); }
// The set number does not matter, since a shifted 0 stays 0; the parameter keeps the call the same
// shape as its siblings.
constexpr DWORD D3DFVF_TEXCOORDSIZE2(int) { return D3DFVF_TEXTUREFORMAT2; }
constexpr DWORD D3DFVF_TEXCOORDSIZE3(int i) { return D3DFVF_TEXTUREFORMAT3 << (i * 2 + 16); }
constexpr DWORD D3DFVF_TEXCOORDSIZE4(int i) { return D3DFVF_TEXTUREFORMAT4 << (i * 2 + 16); }
// The last blend value then holds four byte-sized matrix indices instead of a float. It still
// takes four bytes, so the stride is unchanged.
constexpr DWORD D3DFVF_LASTBETA_UBYTE4 = 0x1000;
constexpr DWORD D3DFVF_LASTBETA_D3DCOLOR = 0x8000;

using D3DLIGHTTYPE = DWORD;
constexpr D3DLIGHTTYPE D3DLIGHT_POINT = 1;
constexpr D3DLIGHTTYPE D3DLIGHT_SPOT = 2;
constexpr D3DLIGHTTYPE D3DLIGHT_DIRECTIONAL = 3;

// Capability bits used by the callers
constexpr DWORD D3DPTEXTURECAPS_PERSPECTIVE = 0x00000001;
constexpr DWORD D3DPTEXTURECAPS_POW2 = 0x00000002;
constexpr DWORD D3DPTEXTURECAPS_ALPHA = 0x00000004;
constexpr DWORD D3DPTEXTURECAPS_SQUAREONLY = 0x00000020;
// Read together with the POW2 bit: both set means other sizes work only under restrictions, such
// as clamped addressing and no mipmaps. POW2 alone means they do not work at all.
constexpr DWORD D3DPTEXTURECAPS_NONPOW2CONDITIONAL = 0x00000100;
constexpr DWORD D3DPTEXTURECAPS_MIPMAP = 0x00004000;
constexpr DWORD D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x00010000;
constexpr DWORD D3DCAPS2_DYNAMICTEXTURES = 0x20000000;
constexpr DWORD D3DPTFILTERCAPS_MINFPOINT = 0x00000100;
constexpr DWORD D3DPTFILTERCAPS_MINFLINEAR = 0x00000200;
constexpr DWORD D3DPTFILTERCAPS_MIPFPOINT = 0x00010000;
constexpr DWORD D3DPTFILTERCAPS_MIPFLINEAR = 0x00020000;
constexpr DWORD D3DPTFILTERCAPS_MAGFPOINT = 0x01000000;
constexpr DWORD D3DPTFILTERCAPS_MAGFLINEAR = 0x02000000;
constexpr DWORD D3DPTADDRESSCAPS_WRAP = 0x00000001;
constexpr DWORD D3DPTADDRESSCAPS_MIRROR = 0x00000002;
constexpr DWORD D3DPTADDRESSCAPS_CLAMP = 0x00000004;

// Versions of one shader kind compare as plain numbers: 2.0 is 0xFFFE0200 and 3.0 is 0xFFFE0300.
// The minor number must stay below 256 or it runs into the major one.
constexpr DWORD D3DVS_VERSION(DWORD major, DWORD minor) { return 0xFFFE0000u | (major << 8) | minor; }
// The different upper half keeps pixel and vertex versions apart, so comparing one with the other
// says nothing about capability.
constexpr DWORD D3DPS_VERSION(DWORD major, DWORD minor) { return 0xFFFF0000u | (major << 8) | minor; }

// ---------------------------------------------------------------------------
// Records
struct D3DVECTOR {
    float x, y, z;
};
struct D3DCOLORVALUE {
    float r, g, b, a;
};
// Rows lie one after another and vectors multiply from the left, so translation sits in _41 to
// _43. The same 16 floats read column by column form the matching matrix for OpenGL's column
// vectors, so no transpose is needed for it.
struct D3DMATRIX {
    union {
        struct {
            float _11, _12, _13, _14;
            float _21, _22, _23, _24;
            float _31, _32, _33, _34;
            float _41, _42, _43, _44;
        };
        // The same storage by row and column, counted from 0: m[3][0] is _41.
        float m[4][4];
    };
};
static_assert(sizeof(D3DVECTOR) == 12 && sizeof(D3DCOLORVALUE) == 16 && sizeof(D3DMATRIX) == 64);

// X and Y count pixels from the upper-left corner, while OpenGL counts from the lower-left. On a
// target 600 high, Y 100 with Height 200 becomes 600 - 100 - 200 = 300.
struct D3DVIEWPORT9 {
    DWORD X, Y, Width, Height;
    float MinZ, MaxZ;
};
static_assert(sizeof(D3DVIEWPORT9) == 24);

struct D3DMATERIAL9 {
    D3DCOLORVALUE Diffuse, Ambient, Specular, Emissive;
    float Power;
};
// Four colours of 16 bytes and one float, with no padding.
static_assert(sizeof(D3DMATERIAL9) == 68);

struct D3DLIGHT9 {
    D3DLIGHTTYPE Type;
    D3DCOLORVALUE Diffuse, Specular, Ambient;
    D3DVECTOR Position, Direction;
    // Beyond Range the light has no effect; within it, intensity is divided by a0 + a1 * d + a2 *
    // d * d. Theta and Phi are the full inner and outer cone angles in radians.
    float Range, Falloff, Attenuation0, Attenuation1, Attenuation2, Theta, Phi;
};
// 4 for the type, 48 for three colours, 24 for two vectors and 28 for seven floats.
static_assert(sizeof(D3DLIGHT9) == 104);

// The right and bottom edges are exclusive, so the width is x2 - x1.
struct D3DRECT {
    LONG x1, y1, x2, y2;
};

struct D3DLOCKED_RECT {
    // Bytes from one row to the next, possibly more than width times pixel size; step by it rather
    // than by the width. For DXT formats it spans one row of blocks.
    INT Pitch;
    void* pBits;
};

struct D3DDISPLAYMODE {
    UINT Width, Height, RefreshRate;
    D3DFORMAT Format;
};

struct D3DSURFACE_DESC {
    D3DFORMAT Format;
    D3DRESOURCETYPE Type;
    DWORD Usage;
    D3DPOOL Pool;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    UINT Width, Height;
};

// The pointer to this record is not const in CreateDevice and Reset, since Direct3D 9 fills in
// what was left open: in windowed mode a zero size becomes that of the window's client area.
struct D3DPRESENT_PARAMETERS {
    UINT BackBufferWidth, BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    D3DSWAPEFFECT SwapEffect;
    HWND hDeviceWindow;
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    // Read only when EnableAutoDepthStencil is set.
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;
    UINT PresentationInterval;
};

struct D3DDEVICE_CREATION_PARAMETERS {
    UINT AdapterOrdinal;
    D3DDEVTYPE DeviceType;
    HWND hFocusWindow;
    DWORD BehaviorFlags;
};

struct D3DADAPTER_IDENTIFIER9 {
    char Driver[512];
    char Description[512];
    char DeviceName[32];
    LARGE_INTEGER DriverVersion;
    DWORD VendorId, DeviceId, SubSysId, Revision;
    GUID DeviceIdentifier;
    DWORD WHQLLevel;
};

struct D3DVSHADERCAPS2_0 {
    DWORD Caps;
    INT DynamicFlowControlDepth, NumTemps, StaticFlowControlDepth;
};
struct D3DPSHADERCAPS2_0 {
    DWORD Caps;
    INT DynamicFlowControlDepth, NumTemps, StaticFlowControlDepth, NumInstructionSlots;
};

struct D3DCAPS9 {
    D3DDEVTYPE DeviceType;
    UINT AdapterOrdinal;
    DWORD Caps, Caps2, Caps3, PresentationIntervals, CursorCaps, DevCaps, PrimitiveMiscCaps, RasterCaps;
    DWORD ZCmpCaps, SrcBlendCaps, DestBlendCaps, AlphaCmpCaps, ShadeCaps, TextureCaps, TextureFilterCaps;
    DWORD CubeTextureFilterCaps, VolumeTextureFilterCaps, TextureAddressCaps, VolumeTextureAddressCaps;
    DWORD LineCaps, MaxTextureWidth, MaxTextureHeight, MaxVolumeExtent, MaxTextureRepeat;
    DWORD MaxTextureAspectRatio, MaxAnisotropy;
    float MaxVertexW, GuardBandLeft, GuardBandTop, GuardBandRight, GuardBandBottom, ExtentsAdjust;
    DWORD StencilCaps, FVFCaps, TextureOpCaps, MaxTextureBlendStages, MaxSimultaneousTextures;
    DWORD VertexProcessingCaps, MaxActiveLights, MaxUserClipPlanes, MaxVertexBlendMatrices;
    DWORD MaxVertexBlendMatrixIndex;
    float MaxPointSize;
    // VertexShaderVersion, like PixelShaderVersion below, is packed as by D3DVS_VERSION and
    // D3DPS_VERSION, so test it against those.
    DWORD MaxPrimitiveCount, MaxVertexIndex, MaxStreams, MaxStreamStride, VertexShaderVersion;
    DWORD MaxVertexShaderConst, PixelShaderVersion;
    float PixelShader1xMaxValue;
    DWORD DevCaps2;
    float MaxNpatchTessellationLevel;
    DWORD Reserved5;
    UINT MasterAdapterOrdinal, AdapterOrdinalInGroup, NumberOfAdaptersInGroup;
    DWORD DeclTypes, NumSimultaneousRTs, StretchRectFilterCaps;
    D3DVSHADERCAPS2_0 VS20Caps;
    D3DPSHADERCAPS2_0 PS20Caps;
    DWORD VertexTextureFilterCaps, MaxVShaderInstructionsExecuted, MaxPShaderInstructionsExecuted;
    DWORD MaxVertexShader30InstructionSlots, MaxPixelShader30InstructionSlots;
};

// ---------------------------------------------------------------------------
// Interfaces
struct IDirect3DDevice9;
struct IDirect3DSurface9;
struct IDirect3DTexture9;

struct IDirect3DResource9 : IUnknown {
    // Getters that write an interface pointer give the caller a counted reference, which the
    // caller has to release.
    virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
    virtual DWORD SetPriority(DWORD priority) = 0;
    virtual DWORD GetPriority() = 0;
    virtual void PreLoad() = 0;
    virtual D3DRESOURCETYPE GetType() = 0;
};

struct IDirect3DBaseTexture9 : IDirect3DResource9 {
    virtual DWORD SetLOD(DWORD lod) = 0;
    virtual DWORD GetLOD() = 0;
    virtual DWORD GetLevelCount() = 0;
};

struct IDirect3DSurface9 : IDirect3DResource9 {
    // Gives the texture that owns this level (AddRef'ed), E_NOINTERFACE for a
    // stand-alone surface.
    virtual HRESULT GetContainer(const GUID& riid, void** ppContainer) = 0;
    virtual HRESULT GetDesc(D3DSURFACE_DESC* pDesc) = 0;
    // A null rectangle locks the whole surface. With a rectangle, pBits points at its upper-left
    // pixel, not at that of the surface. Pair each successful lock with UnlockRect.
    virtual HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD flags) = 0;
    virtual HRESULT UnlockRect() = 0;
    // A GDI memory DC over a copy of the pixels; ReleaseDC writes what GDI
    // drew back into the surface (colour formats only, not while locked).
    virtual HRESULT GetDC(HDC* phdc) = 0;
    virtual HRESULT ReleaseDC(HDC hdc) = 0;
};

struct IDirect3DTexture9 : IDirect3DBaseTexture9 {
    // Level 0 is the full size and each level halves both sides, not below 1: level 7 of a 256x64
    // texture is 2x1.
    virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* pDesc) = 0;
    virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** ppSurfaceLevel) = 0;
    virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD flags) = 0;
    virtual HRESULT UnlockRect(UINT level) = 0;
    virtual HRESULT AddDirtyRect(const RECT* pDirtyRect) = 0;
};

struct IDirect3D9;

struct IDirect3DDevice9 : IUnknown {
    virtual HRESULT TestCooperativeLevel() = 0;
    virtual UINT GetAvailableTextureMem() = 0;
    virtual HRESULT EvictManagedResources() = 0;
    virtual HRESULT GetDirect3D(IDirect3D9** ppD3D9) = 0;
    virtual HRESULT GetDeviceCaps(D3DCAPS9* pCaps) = 0;
    virtual HRESULT GetDisplayMode(UINT swapChain, D3DDISPLAYMODE* pMode) = 0;
    virtual HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) = 0;
    // Default-pool resources, including fetched back buffers, must be released first, and device
    // states have to be set again afterwards.
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) = 0;
    virtual HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                            const void* pDirtyRegion) = 0;
    virtual HRESULT GetBackBuffer(UINT swapChain, UINT backBuffer, D3DBACKBUFFER_TYPE type,
                                  IDirect3DSurface9** ppBackBuffer) = 0;
    // Asking for 0 levels requests the full chain down to 1x1, which is 9 levels for 256x128.
    virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                  D3DPOOL pool, IDirect3DTexture9** ppTexture, void* pSharedHandle) = 0;
    virtual HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format,
                                       D3DMULTISAMPLE_TYPE multiSample, DWORD multisampleQuality,
                                       BOOL lockable, IDirect3DSurface9** ppSurface, void* pSharedHandle) = 0;
    virtual HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE multiSample, DWORD multisampleQuality,
                                              BOOL discard, IDirect3DSurface9** ppSurface,
                                              void* pSharedHandle) = 0;
    // Copies drawn pixels to a system-memory surface of the same size and format, where they can
    // be locked; the caller waits for pending drawing.
    virtual HRESULT GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) = 0;
    virtual HRESULT StretchRect(IDirect3DSurface9* pSourceSurface, const RECT* pSourceRect,
                                IDirect3DSurface9* pDestSurface, const RECT* pDestRect,
                                D3DTEXTUREFILTERTYPE filter) = 0;
    virtual HRESULT ColorFill(IDirect3DSurface9* pSurface, const RECT* pRect, D3DCOLOR color) = 0;
    virtual HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DSurface9** ppSurface, void* pSharedHandle) = 0;
    // Setting target 0 also resets the viewport to cover it, so set a custom viewport afterwards.
    virtual HRESULT SetRenderTarget(DWORD renderTargetIndex, IDirect3DSurface9* pRenderTarget) = 0;
    virtual HRESULT GetRenderTarget(DWORD renderTargetIndex, IDirect3DSurface9** ppRenderTarget) = 0;
    virtual HRESULT SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) = 0;
    virtual HRESULT GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    // With a count of 0 and no rectangles the whole viewport is cleared; pixels outside the
    // viewport are left alone.
    virtual HRESULT Clear(DWORD count, const D3DRECT* pRects, DWORD flags, D3DCOLOR color, float z,
                          DWORD stencil) = 0;
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* pMatrix) = 0;
    virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* pMatrix) = 0;
    // The given matrix goes in front of the current one, so with row vectors it acts on the vertex
    // first.
    virtual HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* pMatrix) = 0;
    virtual HRESULT SetViewport(const D3DVIEWPORT9* pViewport) = 0;
    virtual HRESULT GetViewport(D3DVIEWPORT9* pViewport) = 0;
    virtual HRESULT SetMaterial(const D3DMATERIAL9* pMaterial) = 0;
    virtual HRESULT GetMaterial(D3DMATERIAL9* pMaterial) = 0;
    virtual HRESULT SetLight(DWORD index, const D3DLIGHT9* pLight) = 0;
    virtual HRESULT GetLight(DWORD index, D3DLIGHT9* pLight) = 0;
    virtual HRESULT LightEnable(DWORD index, BOOL enable) = 0;
    virtual HRESULT GetLightEnable(DWORD index, BOOL* pEnable) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* pValue) = 0;
    virtual HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture9** ppTexture) = 0;
    virtual HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture9* pTexture) = 0;
    virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* pValue) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
    virtual HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* pValue) = 0;
    virtual HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) = 0;
    // Takes effect only while D3DRS_SCISSORTESTENABLE is on.
    virtual HRESULT SetScissorRect(const RECT* pRect) = 0;
    virtual HRESULT GetScissorRect(RECT* pRect) = 0;
    virtual HRESULT SetSoftwareVertexProcessing(BOOL software) = 0;
    virtual BOOL GetSoftwareVertexProcessing() = 0;
    // The vertices come straight from caller memory, with the layout set by SetFVF. The stride is
    // the distance between vertices; the number read follows from the primitive type and count.
    virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT primitiveCount,
                                    const void* pVertexStreamZeroData, UINT vertexStreamZeroStride) = 0;
    // Indices count from the start of the vertex data, not from minVertexIndex, and should fall
    // within minVertexIndex to minVertexIndex + numVertices - 1.
    virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE primitiveType, UINT minVertexIndex,
                                           UINT numVertices, UINT primitiveCount, const void* pIndexData,
                                           D3DFORMAT indexDataFormat, const void* pVertexStreamZeroData,
                                           UINT vertexStreamZeroStride) = 0;
    virtual HRESULT SetFVF(DWORD fvf) = 0;
    virtual HRESULT GetFVF(DWORD* pFVF) = 0;
    // Registers hold four floats, so the data must supply 4 * vector4fCount of them: a matrix
    // takes a count of 4 and 16 floats.
    virtual HRESULT SetVertexShaderConstantF(UINT startRegister, const float* pConstantData,
                                             UINT vector4fCount) = 0;
    virtual HRESULT GetVertexShaderConstantF(UINT startRegister, float* pConstantData, UINT vector4fCount) = 0;
};

struct IDirect3D9 : IUnknown {
    virtual UINT GetAdapterCount() = 0;
    virtual HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* pIdentifier) = 0;
    virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* pMode) = 0;
    virtual HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE devType, D3DFORMAT adapterFormat,
                                    D3DFORMAT backBufferFormat, BOOL windowed) = 0;
    virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                                      D3DRESOURCETYPE rType, D3DFORMAT checkFormat) = 0;
    virtual HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                           D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) = 0;
    virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* pCaps) = 0;
    virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND hFocusWindow, DWORD behaviorFlags,
                                 D3DPRESENT_PARAMETERS* pPresentationParameters,
                                 IDirect3DDevice9** ppReturnedDeviceInterface) = 0;
};

using LPDIRECT3D9 = IDirect3D9*;
using LPDIRECT3DDEVICE9 = IDirect3DDevice9*;
using LPDIRECT3DTEXTURE9 = IDirect3DTexture9*;
using LPDIRECT3DSURFACE9 = IDirect3DSurface9*;
using LPDIRECT3DBASETEXTURE9 = IDirect3DBaseTexture9*;

// Interface ids accepted by QueryInterface and GetContainer.
extern const GUID IID_IDirect3DTexture9;
extern const GUID IID_IDirect3DBaseTexture9;
extern const GUID IID_IDirect3DSurface9;
extern const GUID IID_IDirect3DResource9;

// Returns the pointer itself instead of a result code, so null is the only sign of failure. The
// caller owns the reference.
IDirect3D9* Direct3DCreate9(UINT sdkVersion);

// Hands out `object` with one more reference; D3DERR_INVALIDCALL when
// there is nowhere to put it or no object to give.
template <class Interface, class Object>
HRESULT HandOutCounted(Object* object, Interface** out)
{
    // Checked before anything changes: on failure no reference is taken and `*out` keeps its old
    // value, so callers must not read it then.
    if (!out || !object)
        return D3DERR_INVALIDCALL;
    // Counted before the pointer is handed over, so the receiver's Release balances this one and
    // leaves the giver's own reference intact.
    object->AddRef();
    *out = object;
    return D3D_OK;
}

// Bytes per pixel of an uncompressed colour or depth format; 0 when the
// format has no fixed pixel size.
UINT D3D9FormatBytesPerPixel(D3DFORMAT format);
