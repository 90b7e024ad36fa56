// Test trees for the diagnostic readers: containers holding every property
// of a record's table with an empty value of its type, for the tests to
// overwrite.
#pragma once

#include "bench/dxdiag_props.h"
#include "platform/diagnostics/dxdiag.h"

inline void FillAll(CDxDiagNode* node, const DxDiagField* fields, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        switch (fields[i].kind) {
        case DxDiagKind::Dword: node->SetDword(fields[i].name, 0); break;
        case DxDiagKind::Int: node->SetInt(fields[i].name, 0); break;
        case DxDiagKind::Bool: node->SetBool(fields[i].name, false); break;
        case DxDiagKind::Int64: node->SetText(fields[i].name, L"0"); break;
        case DxDiagKind::Text: node->SetText(fields[i].name, L""); break;
        }
    }
}
