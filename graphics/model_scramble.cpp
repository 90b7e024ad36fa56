/*
 * Turns model data into a stream of short coded segments and back. Each code picks a descriptor
 * with a length, a byte permutation and up to three XOR steps; the writer XORs and then permutes,
 * and the reader reverses that. The codes travel in the stream, so reading needs no random seed.
 * Both directions build their result aside and copy it over the caller's buffer last, so a failed
 * call leaves that buffer unchanged.
 */
#include "graphics/model_scramble.h"

#include <cstring>
#include <ctime>
#include <vector>

#include "platform/rand.h"

namespace {

// Works on little-endian words and skips a shorter tail: with n = 10, bytes 8 and 9 stay as they
// are. A second run with the same key restores the data.
void XorWords(BYTE* seg, int n, uint32_t key)
{
    for (int i = 0; i + 4 <= n; i += 4) {
        uint32_t w = static_cast<uint32_t>(seg[i]) | (static_cast<uint32_t>(seg[i + 1]) << 8) |
                     (static_cast<uint32_t>(seg[i + 2]) << 16) | (static_cast<uint32_t>(seg[i + 3]) << 24);
        w ^= key;
        seg[i] = static_cast<BYTE>(w);
        seg[i + 1] = static_cast<BYTE>(w >> 8);
        seg[i + 2] = static_cast<BYTE>(w >> 16);
        seg[i + 3] = static_cast<BYTE>(w >> 24);
    }
}

// Each index below the length must occur exactly once, or the permutation could not be undone. For
// length 4, {2, 0, 3, 1} passes and {2, 0, 2, 1} fails.
bool ValidDescriptor(const KsxDescriptor& d)
{
    if (d.length == 0 || d.length > KSX_MAX_SEGMENT)
        return false;
    bool seen[KSX_MAX_SEGMENT] = {};
    for (int k = 0; k < d.length; ++k) {
        int src = d.permutation[k];
        if (src < 0 || src >= d.length || seen[src])
            return false;
        seen[src] = true;
    }
    return true;
}

}  // namespace

BOOL UnscrambleModelData(BYTE* payload, DWORD payloadLength, DWORD unscrambledLength)
{
    if (!payload || unscrambledLength > payloadLength)
        return FALSE;
    std::vector<BYTE> out(unscrambledLength);
    size_t in = 0;
    size_t done = 0;
    while (done < unscrambledLength) {
        if (in >= payloadLength)
            return FALSE;
        int code = payload[in++];
        // Any value from 126 up is an escape. The byte after it selects the raw rest (0), which
        // ends the data, or a segment code in the following byte (1).
        if (code >= 126) {
            if (in >= payloadLength)
                return FALSE;
            BYTE what = payload[in++];
            if (what == 0) {
                size_t rest = unscrambledLength - done;
                if (payloadLength - in < rest)
                    return FALSE;
                std::memcpy(out.data() + done, payload + in, rest);
                done += rest;
                break;
            }
            if (what != 1 || in >= payloadLength)
                return FALSE;
            code = payload[in++];
        }
        if (code < KSX_FIRST_CODE || code > KSX_LAST_CODE)
            return FALSE;
        const KsxDescriptor& d = g_KsxDescriptors[code - KSX_FIRST_CODE];
        if (!ValidDescriptor(d))
            return FALSE;
        const int n = d.length;
        // Neither subtraction can wrap, since in and done never pass their limits.
        if (payloadLength - in < static_cast<size_t>(n) || unscrambledLength - done < static_cast<size_t>(n))
            return FALSE;
        BYTE* seg = out.data() + done;
        // Inverts the writer's scatter, and has to precede the XOR steps because those were
        // applied to the unpermuted bytes.
        for (int k = 0; k < n; ++k)
            seg[k] = payload[in + d.permutation[k]];
        for (int t = 2; t >= 0; --t)
            if (d.transforms[t].kind == KSX_KIND_XOR)
                XorWords(seg, n, d.transforms[t].key);
        in += n;
        done += n;
    }
    if (unscrambledLength > 0)
        std::memcpy(payload, out.data(), unscrambledLength);
    return TRUE;
}

DWORD ScrambledSizeBound(DWORD dataLength)
{
    // Every segment is at least 4 bytes long and costs at most 3 code bytes
    // (one for the long rests), plus the raw tail's two bytes.
    uint64_t bound = static_cast<uint64_t>(dataLength) + dataLength / 4 + 64;
    // The 64-bit sum lets a length near 4 GB be capped instead of wrapping.
    return bound > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<DWORD>(bound);
}

BOOL ScrambleModelData(BYTE* data, DWORD dataLength, DWORD bufferSize, DWORD* scrambledLength)
{
    if (!data || dataLength > bufferSize)
        return FALSE;
    SRand(static_cast<unsigned>(std::time(nullptr)));
    std::vector<BYTE> out;
    out.reserve(ScrambledSizeBound(dataLength));
    size_t pos = 0;
    while (pos < dataLength) {
        size_t r = dataLength - pos;
        int code;
        if (r >= 17) {
            // Any code fits a rest of 17 or more; the check keeps the writer
            // honest should the table ever change.
            do {
                code = KSX_FIRST_CODE + Rand() % KSX_DESCRIPTOR_COUNT;
            } while (g_KsxDescriptors[code - KSX_FIRST_CODE].length > r);
            out.push_back(static_cast<BYTE>(code));
        } else if (r >= 4) {
            // Six codes are possible for each rest: r = 10 gives 38, 42, 46, 50, 54 or 58. The
            // descriptor's length is checked against r below.
            code = static_cast<int>(28 + r + 4 * (Rand() % 6));
            out.push_back(static_cast<BYTE>(126 + Rand() % 130));
            out.push_back(1);
            out.push_back(static_cast<BYTE>(code));
        } else {
            out.push_back(static_cast<BYTE>(126 + Rand() % 130));
            out.push_back(0);
            out.insert(out.end(), data + pos, data + pos + r);
            pos += r;
            break;
        }
        const KsxDescriptor& d = g_KsxDescriptors[code - KSX_FIRST_CODE];
        if (!ValidDescriptor(d) || d.length > r)
            return FALSE;
        const int n = d.length;
        BYTE seg[KSX_MAX_SEGMENT];
        std::memcpy(seg, data + pos, n);
        for (int t = 0; t < 3; ++t)
            if (d.transforms[t].kind == KSX_KIND_XOR)
                XorWords(seg, n, d.transforms[t].key);
        size_t at = out.size();
        out.resize(at + n);
        for (int j = 0; j < n; ++j)
            out[at + d.permutation[j]] = seg[j];
        pos += n;
    }
    if (out.size() > bufferSize)
        return FALSE;
    std::memcpy(data, out.data(), out.size());
    // Random bytes fill the unused end of the buffer; the reader stops at the unscrambled length
    // and never looks at them.
    for (size_t i = out.size(); i < bufferSize; ++i)
        data[i] = static_cast<BYTE>(Rand());
    if (scrambledLength)
        *scrambledLength = static_cast<DWORD>(out.size());
    return TRUE;
}
