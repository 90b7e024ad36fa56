// The class-library subset the program is written against: the string class,
// critical sections with their scoped lock, and worker threads.
//
// CString holds cp932 bytes. Lengths and positions count bytes, as in the
// multi-byte build of the class library, but every search, replacement,
// trim and case change walks the text character by character, so that the
// second byte of a double-byte character (which may be 0x5C, a backslash)
// is never taken for a character of its own.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <functional>
#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "platform/system/kernel.h"
#include "platform/wintypes.h"

class CString {
public:
    CString() = default;
    CString(const char* text) : s_(text ? text : "") {}
    CString(const char* text, int length);
    CString(char ch, int repeat = 1) : s_(repeat > 0 ? static_cast<size_t>(repeat) : 0, ch) {}
    CString(std::string text) : s_(std::move(text)) {}
    CString(std::string_view text) : s_(text) {}

    int GetLength() const { return static_cast<int>(s_.size()); }
    BOOL IsEmpty() const { return s_.empty() ? TRUE : FALSE; }
    void Empty() { s_.clear(); }

    operator LPCSTR() const { return s_.c_str(); }
    LPCSTR GetString() const { return s_.c_str(); }
    const std::string& Str() const { return s_; }

    // Byte access; positions outside the text read as 0 and are not written.
    char GetAt(int index) const;
    void SetAt(int index, char ch);
    char operator[](int index) const { return GetAt(index); }

    CString& operator=(const char* text);
    CString& operator=(char ch);
    CString& operator+=(const CString& other)
    {
        s_ += other.s_;
        return *this;
    }
    CString& operator+=(const char* text)
    {
        if (text)
            s_ += text;
        return *this;
    }
    CString& operator+=(char ch)
    {
        s_ += ch;
        return *this;
    }
    void Append(const char* text, int length);
    void AppendChar(char ch) { s_ += ch; }

    friend CString operator+(const CString& a, const CString& b) { return CString(a.s_ + b.s_); }
    friend CString operator+(const CString& a, const char* b) { return CString(a.s_ + (b ? b : "")); }
    friend CString operator+(const char* a, const CString& b) { return CString((a ? a : "") + b.s_); }
    friend CString operator+(const CString& a, char b) { return CString(a.s_ + b); }
    friend CString operator+(char a, const CString& b) { return CString(a + b.s_); }

    friend bool operator==(const CString& a, const CString& b) { return a.s_ == b.s_; }
    friend bool operator==(const CString& a, const char* b) { return a.s_ == (b ? b : ""); }
    friend bool operator==(const char* a, const CString& b) { return b == a; }
    friend bool operator!=(const CString& a, const CString& b) { return !(a == b); }
    friend bool operator!=(const CString& a, const char* b) { return !(a == b); }
    friend bool operator!=(const char* a, const CString& b) { return !(b == a); }
    // Byte order, unsigned (for ordered containers).
    friend bool operator<(const CString& a, const CString& b) { return a.Compare(b) < 0; }

    // <0, 0, >0 by unsigned byte order; CompareNoCase folds ASCII letters only.
    int Compare(const char* other) const;
    int CompareNoCase(const char* other) const;

    CString Left(int count) const;
    CString Mid(int first) const;
    CString Mid(int first, int count) const;
    CString Right(int count) const;
    // The leading characters that are all in / none in the set.
    CString SpanIncluding(const char* set) const;
    CString SpanExcluding(const char* set) const;

    // Byte position of the first match at or after start, or -1.
    int Find(char ch, int start = 0) const;
    int Find(const char* sub, int start = 0) const;
    int FindOneOf(const char* set) const;
    // Byte position of the last occurrence, or -1.
    int ReverseFind(char ch) const;

    // Return the number of replacements / removals.
    int Replace(char oldChar, char newChar);
    int Replace(const char* oldText, const char* newText);
    int Remove(char ch);
    // Return the new length.
    int Insert(int index, char ch);
    int Insert(int index, const char* text);
    int Delete(int index, int count = 1);

    // White space is space, tab, CR, LF, VT and FF.
    CString& Trim();
    CString& TrimLeft();
    CString& TrimRight();
    CString& Trim(char ch);
    CString& TrimLeft(char ch);
    CString& TrimRight(char ch);
    CString& Trim(const char* set);
    CString& TrimLeft(const char* set);
    CString& TrimRight(const char* set);

    // ASCII letters only; double-byte characters and half-width kana are
    // left as they are.
    CString& MakeUpper();
    CString& MakeLower();
    CString& MakeReverse();

    // printf-style; the runtime's "I64" and "I32" length prefixes are
    // understood. Pass strings as LPCSTR (a CString itself cannot go
    // through "...").
    void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FormatV(const char* format, va_list args);
    void AppendFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // A writable buffer of at least minLength characters plus terminator;
    // ReleaseBuffer(-1) takes the length up to the first zero byte.
    char* GetBuffer(int minLength);
    char* GetBuffer() { return GetBuffer(GetLength()); }
    char* GetBufferSetLength(int length);
    void ReleaseBuffer(int newLength = -1);

private:
    std::string s_;
};

template <>
struct std::hash<CString> {
    size_t operator()(const CString& s) const noexcept { return std::hash<std::string>()(s.Str()); }
};

// ---- Synchronisation ----------------------------------------------------------

class CSyncObject {
public:
    virtual ~CSyncObject() = default;
    virtual BOOL Lock(DWORD timeout = INFINITE) = 0;
    virtual BOOL Unlock() = 0;
};

// Recursive: the owning thread may lock again and must unlock as often.
class CCriticalSection : public CSyncObject {
public:
    // The time-out is ignored: a critical section always waits.
    BOOL Lock(DWORD timeout = INFINITE) override;
    // FALSE (and nothing changes) when the calling thread does not hold it.
    BOOL Unlock() override;

private:
    std::mutex mutex_;
    std::condition_variable released_;
    std::thread::id owner_;
    unsigned depth_ = 0;
};

// Scoped lock over a synchronisation object; unlocks in its destructor.
class CSingleLock {
public:
    explicit CSingleLock(CSyncObject* object, BOOL initialLock = FALSE);
    ~CSingleLock();
    CSingleLock(const CSingleLock&) = delete;
    CSingleLock& operator=(const CSingleLock&) = delete;

    // Locking an already held lock succeeds without locking again.
    BOOL Lock(DWORD timeout = INFINITE);
    BOOL Unlock();
    BOOL IsLocked() const { return acquired_ ? TRUE : FALSE; }

private:
    CSyncObject* object_;
    bool acquired_ = false;
};

// ---- Threads ------------------------------------------------------------------

using AFX_THREADPROC = UINT (*)(LPVOID parameter);

// A thread object. The worker form runs the given procedure; a derived
// class without one runs InitInstance, then Run when that succeeds (else
// ExitInstance). When the thread ends, the object deletes itself if
// m_bAutoDelete is set; its destructor closes m_hThread.
class CWinThread {
public:
    CWinThread() = default;
    CWinThread(AFX_THREADPROC proc, LPVOID parameter) : m_pfnThreadProc(proc), m_pThreadParams(parameter) {}
    virtual ~CWinThread();
    CWinThread(const CWinThread&) = delete;
    CWinThread& operator=(const CWinThread&) = delete;

    // Starts the thread (CREATE_SUSPENDED leaves it waiting for
    // ResumeThread); m_hThread and m_nThreadID are set before it runs.
    BOOL CreateThread(DWORD createFlags = 0, UINT stackSize = 0, LPSECURITY_ATTRIBUTES attributes = nullptr);
    DWORD ResumeThread();
    int GetThreadPriority();
    BOOL SetThreadPriority(int priority);
    operator HANDLE() const { return m_hThread; }

    virtual BOOL InitInstance() { return FALSE; }
    virtual int Run() { return ExitInstance(); }
    virtual int ExitInstance() { return 0; }
    // Called on the thread after it has finished: deletes the object when
    // m_bAutoDelete is set.
    virtual void Delete();

    HANDLE m_hThread = nullptr;
    DWORD m_nThreadID = 0;
    BOOL m_bAutoDelete = TRUE;
    AFX_THREADPROC m_pfnThreadProc = nullptr;
    LPVOID m_pThreadParams = nullptr;
};

// Starts proc(parameter) on a new auto-deleting thread object with the given
// priority; null when the thread cannot be started. Unless the thread was
// created suspended, the returned object may already be gone when the
// thread is short: keep m_bAutoDelete's rules in mind.
CWinThread* AfxBeginThread(AFX_THREADPROC proc, LPVOID parameter, int priority = THREAD_PRIORITY_NORMAL,
                           UINT stackSize = 0, DWORD createFlags = 0, LPSECURITY_ATTRIBUTES attributes = nullptr);
