// Effect objects with the names, arguments and results of the D3DX effect
// functions, over the program's own small effect description: a text that
// declares the parameters (with their types and array sizes) and the
// techniques with their pass counts. The effect keeps the parameter values
// that callers set; drawing with it is left to the caller's own passes.
//
// Description format (ASCII, one declaration per line, '#' starts a
// comment):
//   TBFX 1                       first line, the magic and version
//   <type> <name> [<count>]      a parameter; type float, float4, float4x3,
//                                float4x4 or int; count 1..256 (default 1)
//   technique <name> <passes>    a technique with 1..16 passes
// Names are 1..63 characters of letters, digits and '_'. At most 256
// parameters and 16 techniques; a description over 64 KiB is refused.
#pragma once

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/d3dx9/d3dx9mesh.h"
#include "platform/d3dx9/d3dx9tex.h"
#include "platform/wintypes.h"

// A parameter or technique: the pointer GetParameterByName or
// GetTechniqueByName hands out, or simply its name.
using D3DXHANDLE = LPCSTR;

struct D3DXMACRO {
    LPCSTR Name;
    LPCSTR Definition;
};
struct ID3DXInclude;
struct ID3DXEffectPool;

struct ID3DXEffect : IUnknown {
    virtual HRESULT GetDevice(IDirect3DDevice9** device) = 0;
    virtual HRESULT OnLostDevice() = 0;
    virtual HRESULT OnResetDevice() = 0;
    // Null when the effect has no such parameter. `parent` must be null.
    virtual D3DXHANDLE GetParameterByName(D3DXHANDLE parent, LPCSTR name) = 0;
    virtual D3DXHANDLE GetTechniqueByName(LPCSTR name) = 0;
    virtual D3DXHANDLE GetTechnique(UINT index) = 0;
    virtual HRESULT SetTechnique(D3DXHANDLE technique) = 0;
    virtual D3DXHANDLE GetCurrentTechnique() = 0;
    // Float parameters take 1 float per float, 4 per float4, 12 per float4x3
    // and 16 per float4x4 element; a value is cut to the parameter's size.
    virtual HRESULT SetFloat(D3DXHANDLE parameter, float value) = 0;
    virtual HRESULT GetFloat(D3DXHANDLE parameter, float* value) = 0;
    virtual HRESULT SetInt(D3DXHANDLE parameter, INT value) = 0;
    virtual HRESULT GetInt(D3DXHANDLE parameter, INT* value) = 0;
    virtual HRESULT SetVector(D3DXHANDLE parameter, const D3DXVECTOR4* vector) = 0;
    virtual HRESULT GetVector(D3DXHANDLE parameter, D3DXVECTOR4* vector) = 0;
    virtual HRESULT SetMatrix(D3DXHANDLE parameter, const D3DXMATRIX* matrix) = 0;
    virtual HRESULT GetMatrix(D3DXHANDLE parameter, D3DXMATRIX* matrix) = 0;
    virtual HRESULT SetMatrixArray(D3DXHANDLE parameter, const D3DXMATRIX* matrices, UINT count) = 0;
    virtual HRESULT GetMatrixArray(D3DXHANDLE parameter, D3DXMATRIX* matrices, UINT count) = 0;
    // Begin gives the current technique's pass count; passes are opened and
    // closed in order between Begin and End.
    virtual HRESULT Begin(UINT* passes, DWORD flags) = 0;
    virtual HRESULT BeginPass(UINT pass) = 0;
    virtual HRESULT CommitChanges() = 0;
    virtual HRESULT EndPass() = 0;
    virtual HRESULT End() = 0;
};
using LPD3DXEFFECT = ID3DXEffect*;

// Builds an effect from a description in memory. A description that does
// not follow the format gives D3DXERR_INVALIDDATA and, when compilationErrors
// is given, a buffer with the reason as text.
HRESULT D3DXCreateEffect(IDirect3DDevice9* device, LPCVOID srcData, UINT srcDataLen, const D3DXMACRO* defines,
                         ID3DXInclude* include, DWORD flags, ID3DXEffectPool* pool, ID3DXEffect** effect,
                         ID3DXBuffer** compilationErrors);
