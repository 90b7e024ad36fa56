// What the texture and mesh caches share about their entries.
#pragma once

#include <algorithm>

// Gives back one reference to `entry`; the last one removes it from
// `cache` (when there is one) and deletes it.
template <class Cache, class Entry>
void ReleaseCacheEntry(Cache* cache, Entry* entry)
{
    if (!entry)
        return;
    entry->Release();
    if (entry->m_iRefCount > 0 || !cache)
        return;
    auto it = std::find(cache->m_Entries.begin(), cache->m_Entries.end(), entry);
    if (it != cache->m_Entries.end()) {
        cache->m_Entries.erase(it);
        delete entry;
    }
}
