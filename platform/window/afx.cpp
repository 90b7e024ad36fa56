/*
 * Implements a byte string that edits cp932 text by whole characters, a recursive lock with a
 * scoped holder, and thread objects that can delete themselves. String searches, trims and case
 * changes step through the text from its start with Cp932Next, while Left, Mid, Right, Insert and
 * Delete work at raw byte positions that are clamped or checked first. Formatting rewrites the
 * length prefixes, then measures and prints through the C library. Threads are created suspended,
 * so that their handle and id are stored before ThreadEntry runs the procedure and calls Delete.
 * After that call an auto-deleting object must not be touched.
 */
#include "platform/window/afx.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/system/text.h"

namespace {

constexpr const char* kWhiteSpace = " \t\r\n\v\f";

bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }

// True when the character text[pos, pos+len) is one of the characters of
// the set (itself cp932 text).
bool SetContains(const char* set, std::string_view ch)
{
    // A null set holds no characters: trimming and SpanIncluding then take nothing, SpanExcluding
    // returns the whole text and FindOneOf returns -1.
    if (!set)
        return false;
    const std::string_view s(set);
    for (size_t p = 0; p < s.size(); p = Cp932Next(s, p)) {
        // Whole characters are compared, so a single-byte member of the set cannot match one half
        // of a double-byte character.
        if (s.substr(p, Cp932CharLength(s, p)) == ch)
            return true;
    }
    return false;
}

std::string_view CharAt(const std::string& s, size_t pos)
{
    // The view points into s and is valid only until s is changed or destroyed.
    return std::string_view(s).substr(pos, Cp932CharLength(s, pos));
}

// ASCII letters folded to lower case, double-byte characters left intact.
std::string FoldLower(std::string_view s)
{
    std::string out(s);
    for (size_t p = 0; p < out.size(); p = Cp932Next(out, p)) {
        // The length test protects second bytes that fall in the letter range. The pair 0x83 0x41
        // ends in the code of 'A', and folding that byte would produce a different character.
        if (Cp932CharLength(out, p) == 1 && IsAsciiUpper(out[p]))
            out[p] = static_cast<char>(out[p] - 'A' + 'a');
    }
    return out;
}

int CompareBytes(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    // memcmp compares bytes as unsigned. When the common part is equal the shorter text sorts
    // first: for "ab" and "abc", n is 2, r is 0 and the result is -1.
    const int r = n ? std::memcmp(a.data(), b.data(), n) : 0;
    if (r != 0)
        return r < 0 ? -1 : 1;
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Turns the runtime's length prefixes into the C library's: I64 -> ll,
// I32 -> (none), I -> z.
std::string TranslateFormat(const char* format)
{
    std::string out;
    const std::string_view f(format);
    size_t i = 0;
    while (i < f.size()) {
        const char c = f[i++];
        out.push_back(c);
        if (c != '%')
            continue;
        // The pair "%%" is copied together, so its second sign cannot start a conversion and a
        // literal "I64" after it stays unchanged.
        if (i < f.size() && f[i] == '%') {
            out.push_back(f[i++]);
            continue;
        }
        // Flags, width and precision are copied up to the length prefix. For "%08I64d" this passes
        // "08", the next test turns "I64" into "ll", and the outer loop copies the 'd', giving
        // "%08lld".
        while (i < f.size() && std::strchr("-+ #0123456789.*", f[i]) && f[i] != '\0')
            out.push_back(f[i++]);
        if (f.substr(i).starts_with("I64")) {
            out += "ll";
            i += 3;
        } else if (f.substr(i).starts_with("I32")) {
            i += 3;
        } else if (i < f.size() && f[i] == 'I') {
            out.push_back('z');
            ++i;
        }
    }
    return out;
}

} // namespace

// ---- CString ---------------------------------------------------------------------

CString::CString(const char* text, int length)
{
    if (text && length > 0)
        s_.assign(text, static_cast<size_t>(length));
}

char CString::GetAt(int index) const
{
    if (index < 0 || index >= GetLength())
        return '\0';
    return s_[static_cast<size_t>(index)];
}

void CString::SetAt(int index, char ch)
{
    if (index >= 0 && index < GetLength())
        s_[static_cast<size_t>(index)] = ch;
}

CString& CString::operator=(const char* text)
{
    s_ = text ? text : "";
    return *this;
}

CString& CString::operator=(char ch)
{
    s_.assign(1, ch);
    return *this;
}

void CString::Append(const char* text, int length)
{
    if (text && length > 0)
        s_.append(text, static_cast<size_t>(length));
}

int CString::Compare(const char* other) const
{
    return CompareBytes(s_, other ? other : "");
}

int CString::CompareNoCase(const char* other) const
{
    return CompareBytes(FoldLower(s_), FoldLower(other ? other : ""));
}

CString CString::Left(int count) const
{
    // Clamping turns a negative count into empty text and one that is too large into the whole
    // text. The cut is made by bytes and can split a double-byte character.
    count = std::clamp(count, 0, GetLength());
    return CString(s_.substr(0, static_cast<size_t>(count)));
}

CString CString::Mid(int first) const
{
    return Mid(first, GetLength());
}

CString CString::Mid(int first, int count) const
{
    first = std::clamp(first, 0, GetLength());
    // The limit depends on first, which must be clamped before it. On "abcdef", Mid(4, 10) keeps
    // first at 4 and reduces count to 2, giving "ef". A negative first becomes 0 without
    // shortening count.
    count = std::clamp(count, 0, GetLength() - first);
    return CString(s_.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

CString CString::Right(int count) const
{
    count = std::clamp(count, 0, GetLength());
    return CString(s_.substr(s_.size() - static_cast<size_t>(count)));
}

CString CString::SpanIncluding(const char* set) const
{
    size_t p = 0;
    while (p < s_.size() && SetContains(set, CharAt(s_, p)))
        p = Cp932Next(s_, p);
    return CString(s_.substr(0, p));
}

CString CString::SpanExcluding(const char* set) const
{
    size_t p = 0;
    while (p < s_.size() && !SetContains(set, CharAt(s_, p)))
        p = Cp932Next(s_, p);
    return CString(s_.substr(0, p));
}

int CString::Find(char ch, int start) const
{
    if (start < 0)
        start = 0;
    // The walk begins at 0 even for a later start, because character boundaries are known only
    // from the beginning. A start inside a double-byte character therefore moves on to the next
    // character.
    for (size_t p = 0; p < s_.size(); p = Cp932Next(s_, p)) {
        if (static_cast<int>(p) >= start && Cp932CharLength(s_, p) == 1 && s_[p] == ch)
            return static_cast<int>(p);
    }
    return -1;
}

int CString::Find(const char* sub, int start) const
{
    if (!sub || start < 0 || start > GetLength())
        return -1;
    const std::string_view needle(sub);
    // An empty search text matches at start itself, even when start equals the length.
    if (needle.empty())
        return start;
    const std::string_view hay(s_);
    for (size_t p = 0; p < hay.size(); p = Cp932Next(hay, p)) {
        if (static_cast<int>(p) >= start && hay.substr(p).starts_with(needle))
            return static_cast<int>(p);
    }
    return -1;
}

int CString::FindOneOf(const char* set) const
{
    for (size_t p = 0; p < s_.size(); p = Cp932Next(s_, p)) {
        if (SetContains(set, CharAt(s_, p)))
            return static_cast<int>(p);
    }
    return -1;
}

int CString::ReverseFind(char ch) const
{
    int found = -1;
    // The walk runs forward and keeps the last match, since going backwards a byte could not be
    // told from the second half of a double-byte character.
    for (size_t p = 0; p < s_.size(); p = Cp932Next(s_, p)) {
        if (Cp932CharLength(s_, p) == 1 && s_[p] == ch)
            found = static_cast<int>(p);
    }
    return found;
}

int CString::Replace(char oldChar, char newChar)
{
    int count = 0;
    for (size_t p = 0; p < s_.size(); p = Cp932Next(s_, p)) {
        if (Cp932CharLength(s_, p) == 1 && s_[p] == oldChar) {
            s_[p] = newChar;
            ++count;
        }
    }
    return count;
}

int CString::Replace(const char* oldText, const char* newText)
{
    if (!oldText || !*oldText)
        return 0;
    const std::string_view from(oldText);
    const std::string_view to(newText ? newText : "");
    std::string out;
    int count = 0;
    size_t p = 0;
    while (p < s_.size()) {
        // The search resumes behind the match in the old text, so inserted text is not searched
        // again. Replacing "a" by "aa" in "aba" gives "aabaa" and a count of 2.
        if (std::string_view(s_).substr(p).starts_with(from)) {
            out += to;
            p += from.size();
            ++count;
        } else {
            const size_t len = Cp932CharLength(s_, p);
            out.append(s_, p, len);
            p += len;
        }
    }
    if (count)
        s_ = std::move(out);
    return count;
}

int CString::Remove(char ch)
{
    std::string out;
    int count = 0;
    for (size_t p = 0; p < s_.size(); p = Cp932Next(s_, p)) {
        const size_t len = Cp932CharLength(s_, p);
        if (len == 1 && s_[p] == ch)
            ++count;
        else
            out.append(s_, p, len);
    }
    s_ = std::move(out);
    return count;
}

int CString::Insert(int index, char ch)
{
    // An index out of range inserts at the nearer end. The position is a byte offset and is not
    // moved to a character boundary.
    index = std::clamp(index, 0, GetLength());
    s_.insert(static_cast<size_t>(index), 1, ch);
    return GetLength();
}

int CString::Insert(int index, const char* text)
{
    index = std::clamp(index, 0, GetLength());
    if (text)
        s_.insert(static_cast<size_t>(index), text);
    return GetLength();
}

int CString::Delete(int index, int count)
{
    if (index >= 0 && index < GetLength() && count > 0) {
        // Limiting count to the bytes left lets a large count delete through to the end. An index
        // out of range deletes nothing.
        count = std::min(count, GetLength() - index);
        s_.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    }
    return GetLength();
}

CString& CString::Trim() { return TrimRight().TrimLeft(); }
CString& CString::TrimLeft() { return TrimLeft(kWhiteSpace); }
CString& CString::TrimRight() { return TrimRight(kWhiteSpace); }

CString& CString::Trim(char ch) { return TrimRight(ch).TrimLeft(ch); }

CString& CString::TrimLeft(char ch)
{
    const char set[2] = {ch, '\0'};
    return ch ? TrimLeft(set) : *this;
}

CString& CString::TrimRight(char ch)
{
    const char set[2] = {ch, '\0'};
    return ch ? TrimRight(set) : *this;
}

CString& CString::Trim(const char* set) { return TrimRight(set).TrimLeft(set); }

CString& CString::TrimLeft(const char* set)
{
    size_t p = 0;
    while (p < s_.size() && SetContains(set, CharAt(s_, p)))
        p = Cp932Next(s_, p);
    s_.erase(0, p);
    return *this;
}

CString& CString::TrimRight(const char* set)
{
    // Walk forward: the trailing run of set characters starts after the
    // last character that is not in the set.
    size_t keep = 0;
    // For "a b  ", keep is 1 after 'a', stays there over the inner space and becomes 3 after 'b',
    // so the two last spaces are cut. If the set covers every character, keep stays 0 and the text
    // becomes empty.
    for (size_t p = 0; p < s_.size(); p = Cp932Next(s_, p)) {
        if (!SetContains(set, CharAt(s_, p)))
            keep = Cp932Next(s_, p);
    }
    s_.resize(keep);
    return *this;
}

CString& CString::MakeUpper()
{
    for (size_t p = 0; p < s_.size(); p = Cp932Next(s_, p)) {
        if (Cp932CharLength(s_, p) == 1 && IsAsciiLower(s_[p]))
            s_[p] = static_cast<char>(s_[p] - 'a' + 'A');
    }
    return *this;
}

CString& CString::MakeLower()
{
    s_ = FoldLower(s_);
    return *this;
}

CString& CString::MakeReverse()
{
    // These views point into s_, so out must be complete before s_ is replaced. Collecting whole
    // characters keeps the two bytes of each pair in order.
    std::vector<std::string_view> chars;
    for (size_t p = 0; p < s_.size(); p = Cp932Next(s_, p))
        chars.push_back(CharAt(s_, p));
    std::string out;
    out.reserve(s_.size());
    for (auto it = chars.rbegin(); it != chars.rend(); ++it)
        out += *it;
    s_ = std::move(out);
    return *this;
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

void CString::FormatV(const char* format, va_list args)
{
    if (!format) {
        s_.clear();
        return;
    }
    const std::string f = TranslateFormat(format);
    // vsnprintf consumes the list it is given. Measuring with a copy leaves args unread for the
    // second pass.
    va_list probe;
    va_copy(probe, args);
    const int needed = std::vsnprintf(nullptr, 0, f.c_str(), probe);
    va_end(probe);
    if (needed < 0) {
        s_.clear();
        return;
    }
    // The extra byte takes the terminator that vsnprintf writes, and the resize below drops it.
    // Printing into a separate string also lets an argument point at this string's current text.
    std::string out(static_cast<size_t>(needed) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), f.c_str(), args);
    out.resize(static_cast<size_t>(needed));
    s_ = std::move(out);
}

void CString::AppendFormat(const char* format, ...)
{
    // The piece is formatted apart, so arguments may refer to this string's own text. If
    // formatting fails the piece is empty and nothing is appended.
    CString piece;
    va_list args;
    va_start(args, format);
    piece.FormatV(format, args);
    va_end(args);
    s_ += piece.s_;
}

char* CString::GetBuffer(int minLength)
{
    // The buffer only grows here, and the added bytes are zero. The pointer is valid until the
    // string is next resized or reassigned.
    if (minLength > GetLength())
        s_.resize(static_cast<size_t>(minLength));
    return s_.data();
}

char* CString::GetBufferSetLength(int length)
{
    s_.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return s_.data();
}

void CString::ReleaseBuffer(int newLength)
{
    // The scan is bounded by the size because the caller may have filled the buffer without a zero
    // byte. With 10 bytes requested and "abc" plus its terminator written, the length becomes 3.
    size_t len = newLength < 0 ? ::strnlen(s_.data(), s_.size()) : static_cast<size_t>(newLength);
    if (len > s_.size())
        len = s_.size();
    s_.resize(len);
}

// ---- Synchronisation -----------------------------------------------------------------

BOOL CCriticalSection::Lock(DWORD)
{
    const std::thread::id self = std::this_thread::get_id();
    // mutex_ guards owner_ and depth_ only during the call. Holding the critical section means
    // depth_ is above 0, not that mutex_ stays locked.
    std::unique_lock<std::mutex> lock(mutex_);
    if (depth_ > 0 && owner_ == self) {
        ++depth_;
        return TRUE;
    }
    // The wait releases mutex_ so that the owner can enter Unlock. The condition is checked again
    // after waking, since another thread may have taken the section first.
    released_.wait(lock, [&] { return depth_ == 0; });
    owner_ = self;
    depth_ = 1;
    return TRUE;
}

BOOL CCriticalSection::Unlock()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (depth_ == 0 || owner_ != std::this_thread::get_id())
            return FALSE;
        // An inner Unlock only lowers the count. After two Locks, the first Unlock takes depth_
        // from 2 to 1 and wakes nobody.
        if (--depth_ > 0)
            return TRUE;
        owner_ = std::thread::id();
    }
    // One waiter is enough to wake, as only one can take the section. The mutex is already
    // released here, so that waiter does not block on it.
    released_.notify_one();
    return TRUE;
}

CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock) : object_(object)
{
    if (initialLock)
        Lock();
}

CSingleLock::~CSingleLock()
{
    Unlock();
}

BOOL CSingleLock::Lock(DWORD timeout)
{
    if (!object_)
        return FALSE;
    if (acquired_)
        return TRUE;
    acquired_ = object_->Lock(timeout) != FALSE;
    return acquired_ ? TRUE : FALSE;
}

BOOL CSingleLock::Unlock()
{
    // Only a lock taken through this object is given back, so the destructor does nothing after an
    // explicit Unlock. If the object refuses, acquired_ stays set and the result is FALSE; with
    // nothing held it is TRUE.
    if (object_ && acquired_)
        acquired_ = object_->Unlock() == FALSE;
    return acquired_ ? FALSE : TRUE;
}

// ---- Threads ---------------------------------------------------------------------------

namespace {

// Runs on the new thread. The exit code is kept in a local variable because Delete may destroy the
// object before the return.
DWORD ThreadEntry(LPVOID parameter)
{
    auto* thread = static_cast<CWinThread*>(parameter);
    UINT code;
    if (thread->m_pfnThreadProc)
        code = thread->m_pfnThreadProc(thread->m_pThreadParams);
    else if (thread->InitInstance())
        code = static_cast<UINT>(thread->Run());
    else
        code = static_cast<UINT>(thread->ExitInstance());
    // The object may be deleted here; nothing touches it afterwards.
    thread->Delete();
    return code;
}

} // namespace

CWinThread::~CWinThread()
{
    // Closing the handle does not stop the thread, so an auto-deleting object can do this while
    // still running on its own thread.
    if (m_hThread) {
        ::CloseHandle(m_hThread);
        m_hThread = nullptr;
    }
}

BOOL CWinThread::CreateThread(DWORD createFlags, UINT stackSize, LPSECURITY_ATTRIBUTES attributes)
{
    // An object starts at most one thread, because the handle is kept until the destructor; a
    // second call fails.
    if (m_hThread) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Created suspended so that the handle and id are stored before the
    // thread can look at them.
    DWORD id = 0;
    HANDLE h = ::CreateThread(attributes, stackSize, ThreadEntry, this, CREATE_SUSPENDED, &id);
    if (!h)
        return FALSE;
    m_hThread = h;
    m_nThreadID = id;
    if (!(createFlags & CREATE_SUSPENDED))
        ::ResumeThread(h); // an auto-deleting object may be gone after this
    return TRUE;
}

DWORD CWinThread::ResumeThread()
{
    return ::ResumeThread(m_hThread);
}

int CWinThread::GetThreadPriority()
{
    return ::GetThreadPriority(m_hThread);
}

BOOL CWinThread::SetThreadPriority(int priority)
{
    return ::SetThreadPriority(m_hThread, priority);
}

void CWinThread::Delete()
{
    if (m_bAutoDelete)
        delete this;
}

CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID parameter, int priority, UINT stackSize, DWORD createFlags,
                           LPSECURITY_ATTRIBUTES attributes)
{
    if (!proc)
        return nullptr;
    auto* thread = new CWinThread(proc, parameter);
    if (!thread->CreateThread(createFlags | CREATE_SUSPENDED, stackSize, attributes)) {
        // No thread was started, so ThreadEntry will not delete the object and it must be freed
        // here.
        delete thread;
        return nullptr;
    }
    // The thread is still suspended, so the object cannot have deleted itself yet and the
    // procedure begins with this priority.
    thread->SetThreadPriority(priority);
    if (!(createFlags & CREATE_SUSPENDED)) {
        HANDLE h = thread->m_hThread;
        ::ResumeThread(h);
    }
    return thread;
}
