// The caption and text of one message box, each formatted from a pattern
// with numbered inserts, shown over the Direct3D window in dialog mode.
#pragma once

#include <cstdint>

#include "platform/system/format.h"
#include "platform/system/localheap.h"
#include "platform/wintypes.h"

// 0 Japanese, 1 English; selects the text of every message pair.
extern int32_t g_iLanguage;

struct MessagePair {
    const char* text[2];
    const char* Get() const { return text[(g_iLanguage == 1) ? 1 : 0]; }
};

// A copy of a whole local-heap block (its full size); null for a null
// block, an empty block or when memory runs out.
char* DuplicateLocalText(const char* block);

class CMessageText {
public:
    CMessageText() = default;
    CMessageText(const CMessageText& other) { CopyFrom(other); }
    CMessageText& operator=(const CMessageText& other)
    {
        if (this != &other)
            Assign(other);
        return *this;
    }
    ~CMessageText() { Free(); }

    void CopyFrom(const CMessageText& other);
    void Assign(const CMessageText& other);
    void Free();

    const char* GetCaption() const { return m_pCaption; }
    const char* GetText() const { return m_pText; }

    // The pattern formatted with the inserts (%1 is the first); null when the
    // pattern is null or cannot be formatted.
    template <typename... Args>
    const char* SetCaption(const char* pattern, const Args&... args)
    {
        return Store(&m_pCaption, pattern, Inserts(args...));
    }
    template <typename... Args>
    const char* SetText(const char* pattern, const Args&... args)
    {
        return Store(&m_pText, pattern, Inserts(args...));
    }
    // The pattern is the program's string resource of that number.
    template <typename... Args>
    const char* SetCaptionFromResource(UINT id, const Args&... args)
    {
        return StoreResource(&m_pCaption, id, Inserts(args...));
    }
    template <typename... Args>
    const char* SetTextFromResource(UINT id, const Args&... args)
    {
        return StoreResource(&m_pText, id, Inserts(args...));
    }
    void ClearCaption();
    void ClearText();

    // Shows the box owned by the main window while the render dialog is in
    // dialog mode; 0 when dialog mode could not be entered (no box shown).
    // With freeText set, the text is freed once a button was chosen.
    int ShowMessage(UINT type, BOOL freeText);
    template <typename... Args>
    int ShowFormattedMessage(UINT type, BOOL freeText, const char* pattern, const Args&... args)
    {
        SetText(pattern, args...);
        return ShowMessage(type, freeText);
    }
    template <typename... Args>
    int ShowResourceMessage(UINT type, BOOL freeText, UINT id, const Args&... args)
    {
        SetTextFromResource(id, args...);
        return ShowMessage(type, freeText);
    }

    // Seam for tests: the message box call.
    static int (*s_pfnMessageBox)(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

private:
    template <typename... Args>
    static std::vector<FormatInsert> Inserts(const Args&... args)
    {
        return std::vector<FormatInsert>{FormatInsert(args)...};
    }
    static const char* Store(char** field, const char* pattern, const std::vector<FormatInsert>& inserts);
    static const char* StoreResource(char** field, UINT id, const std::vector<FormatInsert>& inserts);

    char* m_pCaption = nullptr;
    char* m_pText = nullptr;
};
