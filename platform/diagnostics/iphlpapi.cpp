/*
 * Fills adapter records and judges connectivity from what the Linux kernel exposes. Both public
 * functions take a fresh list of interfaces, merged by name from getifaddrs, and match it by name
 * with the default routes parsed from /proc/net/route. GetAdaptersInfo drops loopback entries,
 * checks the caller's buffer and then writes linked records into it, while InternetAttemptConnect
 * only tests route and interface flags. Nothing is cached, so two calls in a row may see different
 * adapters.
 */
#include "platform/diagnostics/iphlpapi.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/in.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/system/lasterror.h"

namespace {

struct Adapter {
    std::string name;
    unsigned flags = 0;
    bool hasIpv4 = false;
    in_addr address{}, mask{};
    // Stays -1 without an AF_PACKET entry; AdapterType then answers MIB_IF_TYPE_OTHER unless the
    // interface is wireless.
    int hardwareType = -1;
    unsigned char mac[8] = {};
    unsigned macLength = 0;
    unsigned index = 0;
};

struct Route {
    std::string name;
    uint32_t gateway;  // network order, as /proc/net/route writes it
    unsigned flags;
};

std::vector<Route> DefaultRoutes()
{
    std::vector<Route> routes;
    FILE* f = std::fopen("/proc/net/route", "rb");
    if (!f)
        return routes;
    char line[512];
    std::fgets(line, sizeof(line), f);  // the heading
    while (std::fgets(line, sizeof(line), f)) {
        char name[64] = {};
        unsigned destination = 0, gateway = 0, flags = 0;
        // The leading columns are interface, destination, gateway and flags, the numbers in hex:
        // "eth0 00000000 0101A8C0 0003" is kept, a row with destination 0000A8C0 is not. Rows stay
        // in file order, which decides the gateway GetAdaptersInfo picks.
        if (std::sscanf(line, "%63s %x %x %x", name, &destination, &gateway, &flags) == 4 && destination == 0)
            routes.push_back(Route{name, gateway, flags});
    }
    std::fclose(f);
    return routes;
}

// The interfaces getifaddrs lists, merged by name, in index order.
std::vector<Adapter> ListAdapters()
{
    std::vector<Adapter> adapters;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return adapters;
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name)
            continue;
        auto it = std::find_if(adapters.begin(), adapters.end(), [&](const Adapter& x) { return x.name == a->ifa_name; });
        if (it == adapters.end()) {
            adapters.push_back(Adapter{});
            // push_back may move the vector's storage, so the iterator is taken again before it is
            // used.
            it = adapters.end() - 1;
            it->name = a->ifa_name;
            it->index = if_nametoindex(a->ifa_name);
        }
        it->flags = a->ifa_flags;
        if (!a->ifa_addr)
            continue;
        // getifaddrs gives one entry per address, so an interface can come up several times; the
        // first IPv4 address wins and its mask comes from the same entry.
        if (a->ifa_addr->sa_family == AF_INET && !it->hasIpv4) {
            it->hasIpv4 = true;
            it->address = reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr;
            if (a->ifa_netmask)
                it->mask = reinterpret_cast<const sockaddr_in*>(a->ifa_netmask)->sin_addr;
        } else if (a->ifa_addr->sa_family == AF_PACKET) {
            const auto* link = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
            it->hardwareType = link->sll_hatype;
            // Cut to 8 bytes, the size of both Adapter::mac and IP_ADAPTER_INFO::Address, so that
            // copies by macLength stay inside either array.
            it->macLength = std::min<unsigned>(link->sll_halen, 8);
            std::memcpy(it->mac, link->sll_addr, it->macLength);
        }
    }
    freeifaddrs(list);
    // The name breaks ties, as when if_nametoindex returned 0 for more than one interface.
    std::sort(adapters.begin(), adapters.end(), [](const Adapter& a, const Adapter& b) {
        return a.index != b.index ? a.index < b.index : a.name < b.name;
    });
    return adapters;
}

bool IsLoopback(const Adapter& a) { return (a.flags & IFF_LOOPBACK) || a.hardwareType == ARPHRD_LOOPBACK; }

UINT AdapterType(const Adapter& a)
{
    const std::string wireless = "/sys/class/net/" + a.name + "/wireless";
    // Tested before the hardware type because Wi-Fi interfaces commonly report ARPHRD_ETHER as
    // well.
    if (access(wireless.c_str(), F_OK) == 0)
        return IF_TYPE_IEEE80211;
    switch (a.hardwareType) {
    case ARPHRD_ETHER: return MIB_IF_TYPE_ETHERNET;
    case ARPHRD_PPP: return MIB_IF_TYPE_PPP;
    default: return MIB_IF_TYPE_OTHER;
    }
}

// The kernel driver behind the interface, or the interface's own name when
// it has no device (virtual interfaces).
std::string Description(const Adapter& a)
{
    char target[256] = {};
    const std::string link = "/sys/class/net/" + a.name + "/device/driver";
    // readlink adds no terminator; the zeroed array and the byte held back provide it. A target
    // ending in "/drivers/e1000e" for eth0 yields "e1000e (eth0)".
    const ssize_t n = readlink(link.c_str(), target, sizeof(target) - 1);
    if (n <= 0)
        return a.name;
    const char* slash = std::strrchr(target, '/');
    return std::string(slash ? slash + 1 : target) + " (" + a.name + ")";
}

void PutAddress(IP_ADDRESS_STRING* out, in_addr address)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address, text, sizeof(text));
    std::snprintf(out->String, sizeof(out->String), "%s", text);
}

// N is deduced from the destination array, so text that is too long is cut to N - 1 characters and
// still terminated.
template <size_t N>
void PutText(char (&out)[N], const std::string& text)
{
    std::snprintf(out, N, "%s", text.c_str());
}

}  // namespace

DWORD GetAdaptersInfo(IP_ADAPTER_INFO* buffer, ULONG* size)
{
    if (!size)
        return ERROR_INVALID_PARAMETER;
    std::vector<Adapter> adapters = ListAdapters();
    adapters.erase(std::remove_if(adapters.begin(), adapters.end(), IsLoopback), adapters.end());
    if (adapters.empty())
        return ERROR_NO_DATA;
    const size_t needed = adapters.size() * sizeof(IP_ADAPTER_INFO);
    // A null buffer serves as the size query. *size is written on this path alone, and a caller
    // should be ready to repeat it, since the adapter list is read again on the next call and may
    // have grown.
    if (!buffer || *size < needed) {
        *size = static_cast<ULONG>(needed);
        return ERROR_BUFFER_OVERFLOW;
    }
    const std::vector<Route> routes = DefaultRoutes();
    // Clearing first leaves every field not set below, including the Next pointers of the embedded
    // address lists, at zero or null.
    std::memset(static_cast<void*>(buffer), 0, needed);
    for (size_t i = 0; i < adapters.size(); ++i) {
        const Adapter& a = adapters[i];
        IP_ADAPTER_INFO& info = buffer[i];
        info.Next = i + 1 < adapters.size() ? &buffer[i + 1] : nullptr;
        info.ComboIndex = a.index;
        info.Index = a.index;
        PutText(info.AdapterName, a.name);
        PutText(info.Description, Description(a));
        info.AddressLength = a.macLength;
        std::memcpy(info.Address, a.mac, a.macLength);
        info.Type = AdapterType(a);
        in_addr none{};
        PutAddress(&info.IpAddressList.IpAddress, a.hasIpv4 ? a.address : none);
        PutAddress(&info.IpAddressList.IpMask, a.hasIpv4 ? a.mask : none);
        in_addr gateway{};
        for (const Route& r : routes)
            if (r.name == a.name) {
                gateway.s_addr = r.gateway;
                break;
            }
        PutAddress(&info.GatewayList.IpAddress, gateway);
        PutAddress(&info.GatewayList.IpMask, none);
    }
    return ERROR_SUCCESS;
}

DWORD InternetAttemptConnect(DWORD)
{
    const std::vector<Adapter> adapters = ListAdapters();
    for (const Route& r : DefaultRoutes()) {
        if (!(r.flags & 0x1))  // RTF_UP
            continue;
        // This list still contains loopback interfaces, hence the test here. IFF_UP alone means
        // administratively enabled; IFF_RUNNING adds that the interface is operational.
        for (const Adapter& a : adapters)
            if (a.name == r.name && !IsLoopback(a) && (a.flags & IFF_UP) && (a.flags & IFF_RUNNING))
                return ERROR_SUCCESS;
    }
    return ERROR_NOT_CONNECTED;
}
