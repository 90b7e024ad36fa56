/*
 * Pins down the behaviour of the platform's string, lock and thread classes. The string tests
 * check clamping of out-of-range positions and that searching, replacing, trimming and case
 * changes treat a two-byte cp932 character as one unit. The lock tests check recursion, ownership
 * by thread and release at the end of a scope. The thread tests start their threads suspended, so
 * that ownership and handles are settled before the thread can finish and delete its object.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <map>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/window/afx.h"
#include "platform/system/format.h"

// cp932 characters whose second byte looks like ASCII:
//   "ソ" 83 5C (backslash)   "ヂ" 83 61 ('a')   "ア" 83 41 ('A')   "ビ" 83 72 ('r')
#define SO "\x83\x5C"
// Text after these macros stays in a literal of its own. DI "a" gives the bytes 83 61 61, whereas
// a hex escape written directly before an 'a' would take it in as another digit.
#define DI "\x83\x61"
#define A_ "\x83\x41"
#define BI "\x83\x72"

TEST(CString, SlicingClampsToTheText)
{
    const CString s("abcdef");
    struct Case {
        CString got;
        const char* expected;
    };
    // A negative start counts as 0 without shortening the count, so Mid(-3, 2) is "ab" and not
    // empty.
    const Case cases[] = {
        {s.Left(2), "ab"},     {s.Left(-1), ""},        {s.Left(99), "abcdef"}, {s.Mid(4), "ef"},
        {s.Mid(-3, 2), "ab"},  {s.Mid(2, 99), "cdef"},  {s.Mid(9), ""},         {s.Right(2), "ef"},
        {s.Right(99), "abcdef"}, {s.Right(-1), ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.got, c.expected);
    EXPECT_EQ(s.GetAt(99), '\0');
    EXPECT_EQ(s[0], 'a');
    CString t = s;
    t.SetAt(1, 'B');
    // Writes outside the text are ignored. Index 6 is the length, so the terminator can't be
    // overwritten either.
    t.SetAt(-1, 'X');
    t.SetAt(6, 'X');
    EXPECT_STREQ(t, "aBcdef");
    EXPECT_STREQ(s, "abcdef") << "copies are independent";
}

TEST(CString, SearchesNeverStopOnASecondByte)
{
    // "data\ソ\file" with ソ = 83 5C: the backslash inside ソ is no separator.
    const CString path("data\\" SO "\\file" SO);
    // Real separators sit at bytes 4 and 7, and the second bytes of ソ at 6 and 13. A plain byte
    // search from the end would answer 13.
    EXPECT_EQ(path.ReverseFind('\\'), 7);
    EXPECT_EQ(path.Find('\\'), 4);
    EXPECT_EQ(path.Find('\\', 5), 7);
    EXPECT_EQ(path.Find('\\', 8), -1);
    EXPECT_EQ(path.Find("\\\\"), -1) << "bytes 5C 5C straddle a character";
    EXPECT_EQ(path.Find(SO "\\"), 5);
    EXPECT_EQ(path.Find("file"), 8);
    EXPECT_EQ(path.Find(""), 0);
    EXPECT_EQ(path.Find("x", 99), -1);
    EXPECT_EQ(path.FindOneOf("\\f"), 4);
    EXPECT_EQ(CString(SO "x").FindOneOf("\\x"), 2);
    EXPECT_EQ(CString("abc").ReverseFind('z'), -1);
    EXPECT_STREQ(CString("key=value").SpanExcluding("="), "key");
    EXPECT_STREQ(CString(SO SO "ab").SpanIncluding(SO), SO SO);
}

TEST(CString, ReplaceRemoveInsertDelete)
{
    // Three bytes here are 5C, but the middle one belongs to ソ, hence two replacements.
    CString s("a\\" SO "\\b");
    EXPECT_EQ(s.Replace('\\', '/'), 2);
    EXPECT_STREQ(s, "a/" SO "/b");

    CString t("one two one " DI "a");
    EXPECT_EQ(t.Replace("one", "1"), 2);
    EXPECT_STREQ(t, "1 two 1 " DI "a");
    // "aa" appears in the bytes 61 61 only across the end of ヂ.
    EXPECT_EQ(t.Replace("aa", "X"), 0);
    EXPECT_EQ(t.Replace("", "X"), 0);
    // A null replacement deletes the matches.
    EXPECT_EQ(t.Replace("two ", nullptr), 1);
    EXPECT_STREQ(t, "1 1 " DI "a");

    CString r("\\x" SO "\\");
    EXPECT_EQ(r.Remove('\\'), 2);
    EXPECT_STREQ(r, "x" SO);

    // Insert and Delete return the new length. Positions past either end are clamped for Insert
    // (99 appends, -5 prepends), while Delete from past the end changes nothing.
    CString i("ac");
    EXPECT_EQ(i.Insert(1, 'b'), 3);
    EXPECT_EQ(i.Insert(99, "d"), 4);
    EXPECT_EQ(i.Insert(-5, ">"), 5);
    EXPECT_STREQ(i, ">abcd");
    EXPECT_EQ(i.Delete(1, 2), 3);
    EXPECT_EQ(i.Delete(2, 99), 2);
    EXPECT_EQ(i.Delete(9, 1), 2);
    EXPECT_STREQ(i, ">c");
}

TEST(CString, TrimmingAndCaseLeaveDoubleByteCharactersIntact)
{
    struct Case {
        CString in;
        int op; // 0 Trim, 1 TrimLeft, 2 TrimRight, 3 Trim('x'), 4 Trim(set), 5 upper, 6 lower, 7 reverse
        const char* expected;
    };
    const Case cases[] = {
        {" \t " A_ " x \r\n", 0, A_ " x"},
        {"  ab  ", 1, "ab  "},
        {"  ab  ", 2, "  ab"},
        {"xx" DI "axx", 3, DI "a"},
        // A trailing 'a' is trimmed, but not the second byte of ヂ before it.
        {"a" DI "a", 4, DI},
        {"  ", 0, ""},
        {"abc " DI BI " xyz", 5, "ABC " DI BI " XYZ"},
        {"ABC " A_ " XYZ", 6, "abc " A_ " xyz"},
        {"\xB1" "b", 5, "\xB1" "B"}, // half-width kana untouched
        {"ab" SO "c", 7, "c" SO "ba"},
    };
    for (const Case& c : cases) {
        // Work on a copy, so that the failure message can still show the input.
        CString s = c.in;
        switch (c.op) {
        case 0: s.Trim(); break;
        case 1: s.TrimLeft(); break;
        case 2: s.TrimRight(); break;
        case 3: s.Trim('x'); break;
        case 4: s.Trim("a"); break;
        case 5: s.MakeUpper(); break;
        case 6: s.MakeLower(); break;
        case 7: s.MakeReverse(); break;
        }
        EXPECT_STREQ(s, c.expected) << "op " << c.op << " on " << c.in.GetString();
    }
}

TEST(CString, CompareAndCompareNoCase)
{
    EXPECT_EQ(CString("abc").Compare("abc"), 0);
    EXPECT_LT(CString("abc").Compare("abd"), 0);
    EXPECT_GT(CString("abc").Compare("ab"), 0);
    EXPECT_GT(CString("\x83").Compare("a"), 0) << "bytes compare unsigned";
    EXPECT_EQ(CString("Data\\NEWGAME").CompareNoCase("data\\newgame"), 0);
    EXPECT_NE(CString("x" A_).CompareNoCase("x" DI), 0) << "ア and ヂ differ only in an ASCII-looking byte";
    // As raw bytes 'a' (61) would come after 'B' (42); folding the case first puts it before.
    EXPECT_LT(CString("a").CompareNoCase("B"), 0);
    EXPECT_EQ(CString("").CompareNoCase(nullptr), 0);

    // Using CString as a key needs its ordering for the map, and its hash and equality for the
    // set.
    std::map<CString, int> ordered{{"b", 2}, {"a", 1}};
    EXPECT_EQ(ordered.begin()->second, 1);
    std::unordered_set<CString> set{"x", "y"};
    EXPECT_EQ(set.count("x"), 1u);
    EXPECT_TRUE(CString("a") + "b" + 'c' + CString("d") == "abcd");
    EXPECT_TRUE("ab" == CString("ab"));
    EXPECT_TRUE(CString("ab") != "ac");
}

TEST(CString, FormatAndBuffers)
{
    CString s;
    s.Format("%s  Version %d.%d.%d.%d", "Tessaron Bench Mark Test", 1, 0, 2, 7);
    EXPECT_STREQ(s, "Tessaron Bench Mark Test  Version 1.0.2.7");
    s.Format("%5.2f|%-4s|%%|%03d", 3.14159, "ab", 7);
    EXPECT_STREQ(s, " 3.14|ab  |%|007");
    s.AppendFormat("+%x", 255);
    EXPECT_STREQ(s, " 3.14|ab  |%|007+ff");
    // The runtime's 64-bit prefix, and cp932 text passing through.
    const char* pattern = "%I64d " SO;
    // The number doesn't fit in 32 bits, so a prefix that was ignored would show up in the text.
    s.Format(pattern, static_cast<long long>(-5000000000LL));
    EXPECT_STREQ(s, "-5000000000 " SO);
    // The length counts bytes: 11 for the number, one blank and two for ソ.
    EXPECT_EQ(s.GetLength(), 14);

    CString b("abc");
    char* p = b.GetBuffer(260);
    // Writing through the pointer doesn't update the length. ReleaseBuffer() without an argument
    // takes it from the terminator, which is why the zero at p[2] below cuts the text to "C:".
    std::strcpy(p, "C:\\path\\to\\file");
    b.ReleaseBuffer();
    EXPECT_STREQ(b, "C:\\path\\to\\file");
    EXPECT_EQ(b.GetLength(), 15);
    p = b.GetBuffer(4);
    p[2] = '\0';
    b.ReleaseBuffer();
    EXPECT_STREQ(b, "C:");
    // The length is set to 3 first, then the third byte is filled in and confirmed by the explicit
    // length.
    p = b.GetBufferSetLength(3);
    p[2] = 'x';
    b.ReleaseBuffer(3);
    EXPECT_STREQ(b, "C:x");
    b.ReleaseBuffer(99);
    EXPECT_EQ(b.GetLength(), 3);
    // A CString goes into the message formatter as text.
    EXPECT_EQ(FormatMessageArgs("%2 %1", CString("a"), CString(SO)), SO " a");
    b.Empty();
    EXPECT_TRUE(b.IsEmpty());
    EXPECT_STREQ(CString(nullptr), "");
    EXPECT_STREQ(CString("abcdef", 3), "abc");
    EXPECT_STREQ(CString('-', 3), "---");
}

TEST(CriticalSection, RecursiveLockAndScopedLock)
{
    CCriticalSection cs;
    std::atomic<int> otherHas{0};
    ASSERT_TRUE(cs.Lock());
    {
        // The section is now held twice. Had the repeated Lock() below counted a third time, the
        // single unlock at the end of the scope would leave one too many, and the other thread
        // would never get in.
        CSingleLock inner(&cs, TRUE);
        EXPECT_TRUE(inner.IsLocked());
        EXPECT_TRUE(inner.Lock()) << "already held: no second lock";
    } // inner unlocks once: the outer lock still holds
    std::thread other([&] {
        EXPECT_FALSE(cs.Unlock()) << "a thread that does not hold it cannot unlock";
        // Without TRUE the constructor takes nothing; the explicit Lock() then waits until the
        // main thread lets go.
        CSingleLock lock(&cs);
        EXPECT_FALSE(lock.IsLocked());
        lock.Lock();
        otherHas = 1;
    });
    // Gives the other thread time to reach its Lock(). If it starts late the check below still
    // holds, so slowness can't fail the test.
    Sleep(30);
    EXPECT_EQ(otherHas.load(), 0);
    EXPECT_TRUE(cs.Unlock());
    // The other thread's lock is released when its scope ends, so the checks below must wait for
    // the join.
    other.join();
    EXPECT_EQ(otherHas.load(), 1);
    EXPECT_FALSE(cs.Unlock()) << "fully released by the other thread's scoped lock";

    CSingleLock none(nullptr);
    EXPECT_FALSE(none.Lock());
    CSingleLock manual(&cs);
    EXPECT_TRUE(manual.Lock());
    EXPECT_TRUE(manual.Unlock());
    EXPECT_FALSE(manual.IsLocked());
    EXPECT_TRUE(manual.Unlock()) << "unlocking an unlocked scope is harmless";
}

TEST(CriticalSection, GuardsACounterUnderContention)
{
    CCriticalSection cs;
    // Deliberately not atomic: without mutual exclusion, increments could be lost and the total
    // fall short of 30000.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 5000; ++i) {
                CSingleLock lock(&cs, TRUE);
                CSingleLock nested(&cs, TRUE); // recursion on the same thread
                ++counter;
            }
        });
    }
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(counter, 6 * 5000);
}

namespace {
UINT AddOne(LPVOID p)
{
    static_cast<std::atomic<int>*>(p)->fetch_add(1);
    return 17;
}

std::atomic<int> g_destroyed{0};

// Returns a different number from each step, so the exit code tells which one supplied it: 7 from
// Run when InitInstance succeeds, 3 from ExitInstance when it fails.
class CountingThread : public CWinThread {
public:
    explicit CountingThread(BOOL init) : init_(init) {}
    ~CountingThread() override { g_destroyed.fetch_add(1); }
    BOOL InitInstance() override { return init_; }
    int Run() override { return 7; }
    int ExitInstance() override { return 3; }

private:
    BOOL init_;
};
}

TEST(WinThread, WorkerFormRunsTheProcedure)
{
    std::atomic<int> calls{0};
    // Created suspended so that auto-delete can be switched off before the procedure runs.
    // Otherwise the object could vanish while the test still reads its handle.
    CWinThread* t = AfxBeginThread(AddOne, &calls, THREAD_PRIORITY_BELOW_NORMAL, 0, CREATE_SUSPENDED);
    ASSERT_NE(t, nullptr);
    t->m_bAutoDelete = FALSE;
    EXPECT_NE(t->m_hThread, nullptr);
    EXPECT_NE(t->m_nThreadID, 0u);
    EXPECT_EQ(t->GetThreadPriority(), THREAD_PRIORITY_BELOW_NORMAL);
    Sleep(10);
    EXPECT_EQ(calls.load(), 0);
    // The result is the previous suspend count, so 1 means this call set the thread going.
    EXPECT_EQ(t->ResumeThread(), 1u);
    ASSERT_EQ(WaitForSingleObject(t->m_hThread, 5000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(*t, &code));
    EXPECT_EQ(code, 17u);
    EXPECT_EQ(calls.load(), 1);
    // With auto-delete off, the object belongs to the test.
    delete t;

    EXPECT_EQ(AfxBeginThread(nullptr, nullptr), nullptr);
}

TEST(WinThread, DerivedThreadRunsItsStepsAndDeletesItself)
{
    struct Case {
        BOOL init;
        DWORD expectedCode;
    };
    for (const Case c : {Case{TRUE, 7}, Case{FALSE, 3}}) {
        g_destroyed = 0;
        auto* t = new CountingThread(c.init);
        ASSERT_TRUE(t->CreateThread(CREATE_SUSPENDED));
        EXPECT_FALSE(t->CreateThread()) << "one thread per object";
        // The object may be gone as soon as the thread runs, so the test waits on its own
        // duplicate of the handle, made before the resume.
        HANDLE watch = nullptr;
        ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), t->m_hThread, GetCurrentProcess(), &watch, 0, FALSE,
                                    DUPLICATE_SAME_ACCESS));
        t->ResumeThread(); // t belongs to the thread from here on
        ASSERT_EQ(WaitForSingleObject(watch, 5000), WAIT_OBJECT_0);
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeThread(watch, &code));
        EXPECT_EQ(code, c.expectedCode);
        // Read straight after the wait, so the object must be destroyed before the thread's handle
        // becomes signalled.
        EXPECT_EQ(g_destroyed.load(), 1) << "auto-deleted when it ended";
        CloseHandle(watch);
    }
}
