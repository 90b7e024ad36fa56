// The network adapters of this machine with the IP helper's records
// (GetAdaptersInfo, from getifaddrs, /sys/class/net and /proc/net/route),
// and the Internet connection check (InternetAttemptConnect), which looks
// for a usable default route and sends nothing.
#pragma once

#include <ctime>

#include "platform/system/lasterror.h"
#include "platform/wintypes.h"

constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_BUFFER_OVERFLOW = 111;
constexpr DWORD ERROR_NO_DATA = 232;
constexpr DWORD ERROR_NOT_CONNECTED = 2250;

constexpr UINT MAX_ADAPTER_NAME_LENGTH = 256;
constexpr UINT MAX_ADAPTER_DESCRIPTION_LENGTH = 128;
constexpr UINT MAX_ADAPTER_ADDRESS_LENGTH = 8;

constexpr UINT MIB_IF_TYPE_OTHER = 1;
constexpr UINT MIB_IF_TYPE_ETHERNET = 6;
constexpr UINT MIB_IF_TYPE_PPP = 23;
constexpr UINT MIB_IF_TYPE_LOOPBACK = 24;
constexpr UINT IF_TYPE_IEEE80211 = 71;

// A dotted IPv4 address text with room for "255.255.255.255".
struct IP_ADDRESS_STRING {
    char String[16];
};
using IP_MASK_STRING = IP_ADDRESS_STRING;

struct IP_ADDR_STRING {
    IP_ADDR_STRING* Next;
    IP_ADDRESS_STRING IpAddress;
    IP_MASK_STRING IpMask;
    DWORD Context;
};

struct IP_ADAPTER_INFO {
    IP_ADAPTER_INFO* Next;
    DWORD ComboIndex;
    char AdapterName[MAX_ADAPTER_NAME_LENGTH + 4];
    char Description[MAX_ADAPTER_DESCRIPTION_LENGTH + 4];
    UINT AddressLength;
    BYTE Address[MAX_ADAPTER_ADDRESS_LENGTH];
    DWORD Index;
    UINT Type;
    UINT DhcpEnabled;
    IP_ADDR_STRING* CurrentIpAddress;
    IP_ADDR_STRING IpAddressList;
    IP_ADDR_STRING GatewayList;
    IP_ADDR_STRING DhcpServer;
    BOOL HaveWins;
    IP_ADDR_STRING PrimaryWinsServer;
    IP_ADDR_STRING SecondaryWinsServer;
    time_t LeaseObtained;
    time_t LeaseExpires;
};

// The chain of this machine's IPv4 adapters (the loopback adapter left
// out, as the IP helper does) in `buffer` of *size bytes, linked through
// Next. ERROR_BUFFER_OVERFLOW with the needed size in *size when it does
// not fit, ERROR_NO_DATA when there is no adapter, ERROR_INVALID_PARAMETER
// without a size. Facts the system does not keep (DHCP, WINS, leases) are
// empty, 0 or off.
DWORD GetAdaptersInfo(IP_ADAPTER_INFO* buffer, ULONG* size);

// ERROR_SUCCESS when a default route leads out through an interface that
// is up, ERROR_NOT_CONNECTED otherwise. No connection is made and nothing
// is sent.
DWORD InternetAttemptConnect(DWORD reserved);
