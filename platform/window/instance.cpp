// Instance lock file, raise-request socket and window properties.
#include "platform/window/instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

#include "platform/system/lasterror.h"
#include "platform/window/window.h"

namespace {

// Lets one process at a time hold a named file lock, and lets other processes ask that holder to
// bring its window forward. The holder's thread listens on a local socket, looks the lock's name
// up among the window properties and posts a message to the window it finds. That thread and the
// property functions share one table, so both go through its mutex. The lock has to be won before
// the socket file is touched, because only the holder may replace that file.
std::mutex g_propLock;
std::map<std::pair<HWND, std::string>, HANDLE> g_props;

// Folds a to z only, whatever the locale, so bytes outside ASCII keep their value; null gives an
// empty key.
std::string Upper(LPCSTR s)
{
    std::string r = s ? s : "";
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return r;
}

// The window that carries the property, or null.
HWND FindWindowWithProp(const std::string& upperName)
{
    std::lock_guard<std::mutex> lock(g_propLock);
    // Keys sort by window first, so a search by name alone has to walk the table. A null value
    // counts as no property.
    for (const auto& [key, value] : g_props)
        if (key.second == upperName && value)
            return key.first;
    return nullptr;
}

bool SocketAddress(const std::string& path, sockaddr_un* addr)
{
    std::memset(addr, 0, sizeof(*addr));
    addr->sun_family = AF_UNIX;
    // The terminator must fit too: with a 108-byte sun_path the longest accepted path has 107
    // bytes.
    if (path.size() >= sizeof(addr->sun_path))
        return false;
    std::memcpy(addr->sun_path, path.c_str(), path.size() + 1);
    return true;
}

class InstanceLock final : public KernelObject {
public:
    ~InstanceLock() override
    {
        // Serve uses listenFd_, so the thread is joined before the descriptor closes.
        if (server_.joinable()) {
            stop_.store(true);
            server_.join();
        }
        // The socket file goes while the lock is still held; after the lock drops, the path could
        // already belong to the next holder.
        if (listenFd_ >= 0) {
            close(listenFd_);
            unlink(socketPath_.c_str());
        }
        if (lockFd_ >= 0)
            close(lockFd_);  // drops the flock
    }

    bool Open(const std::string& name, bool* alreadyHeld)
    {
        lockFd_ = open(PlatformInstancePath(name.c_str(), ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (lockFd_ < 0)
            return false;
        // LOCK_NB makes this return at once. flock belongs to the open file, so a second open in
        // the same process conflicts as well.
        if (flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
            close(lockFd_);
            lockFd_ = -1;
            *alreadyHeld = true;
            return true;
        }
        *alreadyHeld = false;
        name_ = Upper(name.c_str());
        socketPath_ = PlatformInstancePath(name.c_str(), ".sock");
        sockaddr_un addr;
        // From here on a failure still returns true: the lock is held, and only raise requests go
        // unanswered.
        if (!SocketAddress(socketPath_, &addr))
            return true;
        unlink(socketPath_.c_str());  // left by a process that ended without cleaning up
        listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listenFd_ < 0)
            return true;
        if (bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 || listen(listenFd_, 4) != 0) {
            close(listenFd_);
            listenFd_ = -1;
            return true;
        }
        // Started last, once the fields that Serve reads are set.
        server_ = std::thread([this] { Serve(); });
        return true;
    }

private:
    void Serve()
    {
        while (!stop_.load()) {
            pollfd p{listenFd_, POLLIN, 0};
            // The 50 ms limit lets an idle thread notice stop_ soon, which bounds the destructor's
            // join.
            if (poll(&p, 1, 50) <= 0)
                continue;
            int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            char request[8] = {};
            pollfd q{fd, POLLIN, 0};
            // A silent client is dropped after one second. Reading one byte less than the buffer
            // keeps it terminated.
            if (poll(&q, 1, 1000) > 0 && read(fd, request, sizeof(request) - 1) > 0 &&
                std::strncmp(request, "RAISE", 5) == 0) {
                HWND w = FindWindowWithProp(name_);
                char answer = '0';
                if (w && PostMessageA(w, WM_PLATFORM_RAISE, 0, 0))
                    answer = '1';
                ssize_t ignored = write(fd, &answer, 1);
                (void)ignored;
            }
            close(fd);
        }
    }

    int lockFd_ = -1;
    int listenFd_ = -1;
    std::string name_;
    std::string socketPath_;
    std::atomic<bool> stop_{false};
    std::thread server_;
};

}  // namespace

// For "app" and ".lock" this gives "app.lock" in the runtime folder, or "/tmp/app-1000.lock" for
// user 1000 without one; the id keeps users of a shared folder apart.
std::string PlatformInstancePath(LPCSTR name, const char* suffix)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string dir;
    std::string file = name ? name : "";
    if (runtime && *runtime && access(runtime, W_OK) == 0) {
        dir = runtime;
    } else {
        const char* tmp = std::getenv("TMPDIR");
        dir = (tmp && *tmp) ? tmp : "/tmp";
        file += "-" + std::to_string(static_cast<unsigned long>(getuid()));
    }
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir + file + (suffix ? suffix : "");
}

HANDLE PlatformCreateInstanceMutex(LPCSTR name)
{
    if (!name || !*name || std::strchr(name, '/')) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto lock = std::make_shared<InstanceLock>();
    bool held = false;
    if (!lock->Open(name, &held)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    HANDLE h = RegisterKernelObject(lock);
    // Set after registration, so that the caller reads this outcome and not an older error.
    SetLastError(held ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

BOOL PlatformRaiseInstanceWindow(LPCSTR name)
{
    if (!name || !*name)
        return FALSE;
    sockaddr_un addr;
    if (!SocketAddress(PlatformInstancePath(name, ".sock"), &addr))
        return FALSE;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return FALSE;
    BOOL found = FALSE;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 && write(fd, "RAISE", 5) == 5) {
        // Two seconds outlast the one second the holder may spend on a silent client ahead of this
        // one.
        pollfd p{fd, POLLIN, 0};
        char answer = 0;
        if (poll(&p, 1, 2000) > 0 && read(fd, &answer, 1) == 1 && answer == '1')
            found = TRUE;
    }
    close(fd);
    return found;
}

BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data)
{
    if (!name || !IsWindow(hwnd))
        return FALSE;
    std::lock_guard<std::mutex> lock(g_propLock);
    g_props[{hwnd, Upper(name)}] = data;
    return TRUE;
}

HANDLE GetPropA(HWND hwnd, LPCSTR name)
{
    if (!name || !IsWindow(hwnd))
        return nullptr;
    std::lock_guard<std::mutex> lock(g_propLock);
    auto it = g_props.find({hwnd, Upper(name)});
    return it == g_props.end() ? nullptr : it->second;
}

HANDLE RemovePropA(HWND hwnd, LPCSTR name)
{
    // IsWindow is not asked here, so an entry can still be removed after its window is gone.
    if (!name)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_propLock);
    auto it = g_props.find({hwnd, Upper(name)});
    if (it == g_props.end())
        return nullptr;
    HANDLE v = it->second;
    g_props.erase(it);
    return v;
}
