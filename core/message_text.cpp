/*
 * Formats the caption and text of a message box into local-heap blocks and shows them. Each object
 * owns its two blocks: setting a field frees the old block first, copying duplicates both, and a
 * null field is shown as an empty string. ShowMessage brackets the box with the engine's
 * dialog-mode hooks.
 */
#include "core/message_text.h"

#include <cstring>
#include <string>

#include "core/dialog_mode.h"
#include "core/engine.h"
#include "platform/window/afxwin.h"
#include "platform/window/msgbox.h"

int (*CMessageText::s_pfnMessageBox)(HWND, LPCSTR, LPCSTR, UINT) = &MessageBoxA;

namespace {

// The formatted text in a local-heap block, as the system formatter hands
// it out; null for an empty result.
char* FormatToLocal(const char* pattern, const std::vector<FormatInsert>& inserts)
{
    if (!pattern)
        return nullptr;
    std::string text = FormatMessageText(pattern, std::span<const FormatInsert>(inserts.data(), inserts.size()));
    if (text.empty())
        return nullptr;
    char* block = static_cast<char*>(LocalAlloc(LMEM_FIXED, text.size() + 1));
    if (!block)
        return nullptr;
    std::memcpy(block, text.c_str(), text.size() + 1);
    return block;
}

void FreeField(char** field)
{
    if (*field) {
        LocalFree(*field);
        *field = nullptr;
    }
}

}  // namespace

// The block must come from the local heap, because its size is asked of the heap and not measured
// as a string; a literal will not do.
char* DuplicateLocalText(const char* block)
{
    if (!block)
        return nullptr;
    HLOCAL h = const_cast<char*>(block);
    if (LocalFlags(h) & (LMEM_DISCARDED | LMEM_INVALID_HANDLE))
        return nullptr;
    size_t size = LocalSize(h);
    if (size == 0)
        return nullptr;
    char* copy = static_cast<char*>(LocalAlloc(LMEM_FIXED, size));
    if (copy)
        std::memcpy(copy, block, size);
    return copy;
}

// Overwrites both pointers without freeing them, so the object must be new or already emptied, as
// Assign does with Free.
void CMessageText::CopyFrom(const CMessageText& other)
{
    m_pCaption = DuplicateLocalText(other.m_pCaption);
    m_pText = DuplicateLocalText(other.m_pText);
}

void CMessageText::Assign(const CMessageText& other)
{
    Free();
    CopyFrom(other);
}

void CMessageText::Free()
{
    FreeField(&m_pCaption);
    FreeField(&m_pText);
}

void CMessageText::ClearCaption() { FreeField(&m_pCaption); }
void CMessageText::ClearText() { FreeField(&m_pText); }

// The old block is freed before formatting, so the pattern must not be the field's own current
// text.
const char* CMessageText::Store(char** field, const char* pattern, const std::vector<FormatInsert>& inserts)
{
    FreeField(field);
    *field = FormatToLocal(pattern, inserts);
    return *field;
}

const char* CMessageText::StoreResource(char** field, UINT id, const std::vector<FormatInsert>& inserts)
{
    FreeField(field);
    char pattern[1024];
    // A string longer than the buffer is cut to 1023 characters. If none is found, the field stays
    // null.
    if (LoadStringA(AfxGetInstanceHandle(), id, pattern, sizeof(pattern)) <= 0)
        return nullptr;
    *field = FormatToLocal(pattern, inserts);
    return *field;
}

int CMessageText::ShowMessage(UINT type, BOOL freeText)
{
    CWnd* main = AfxGetMainWnd();
    HWND owner = main ? main->m_hWnd : nullptr;
    CDialogModeState state;
    const EngineHooks& hooks = GetEngineHooks();
    if (!hooks.enterDialogMode || !hooks.enterDialogMode(&state, 0, 0.0f))
        return 0;
    int result = s_pfnMessageBox(owner, m_pText ? m_pText : "", m_pCaption ? m_pCaption : "", type);
    // The message box returns 0 when it fails, and the text is then kept even with freeText set.
    if (result > 0 && freeText)
        ClearText();
    if (hooks.leaveDialogMode)
        hooks.leaveDialogMode(&state);
    return result;
}


int32_t g_iLanguage = 0;
