// The shape shared by the players that gather requests into voices: the
// station player (events of five kinds) and the positional player (sources
// of eleven kinds). Requests of a kind that arrive between two updates go
// to the kind's pending voice; the next update gives it its first update and
// moves it to the kind's active list, trimming the older voices to the
// loudest `keep`. A voice lives while it has requests and its sound plays.
//
// CGroupedVoice holds what each such voice keeps: the owner (the sound
// manager, whose engine the handle operations use), the kind, the sound, and
// the volume and frequency factor last applied. Main thread only.
#pragma once

#include <new>
#include <vector>

#include "sound/sound_player.h"

class CGroupedVoice {
public:
    CGroupedVoice() = default;
    ~CGroupedVoice() { StopSound(); }
    CGroupedVoice(const CGroupedVoice&) = delete;
    CGroupedVoice& operator=(const CGroupedVoice&) = delete;

    bool HasOwner() const { return m_pOwner != nullptr; }
    int GetKind() const { return m_pOwner ? m_iKind : -1; }
    const CSoundRef& GetSound() const { return m_Sound; }
    float GetVolume() const { return m_fVolume; }
    float GetFrequencyFactor() const { return m_fFactor; }
    // Fades the sound out over its table time and empties the handle.
    void StopSound();

protected:
    CSoundEngine* Engine() const;
    // Stops a previous sound; owner and kind stored, volume and factor 1.0.
    void SetupVoice(CSoundManager* owner, int kind);
    // Loads `id` and starts it at the stored volume and the default
    // frequency x `played`, with the table's fade-in; false when it does not
    // load or start (any held sound is stopped first).
    bool StartId(int id, float played);
    // Stores the new volume and factor; true for each one that changed.
    void Store(float volume, float factor, bool* volumeChanged, bool* factorChanged);
    // Sends the changed volume (50 ms ramp) and frequency (default x
    // `played`, no ramp) to the held sound.
    void SendChanges(bool volumeChanged, bool factorChanged, float played);

    CSoundManager* m_pOwner = nullptr;
    int32_t m_iKind = -1;
    CSoundRef m_Sound;
    float m_fVolume = 1.0f;
    float m_fFactor = 1.0f;
};

// Voice: a CGroupedVoice with Setup (owner, kind) → bool, IsAlive() (owner
// and requests), Update (volume, factor, mayStart) → keep.
template <class Voice, int Kinds>
class CGroupedSoundPlayer : public CSoundPlayer {
public:
    ~CGroupedSoundPlayer() override { DestroyAll(); }

    BOOL Init(CSoundManager* manager) override
    {
        if (IsReady())
            return TRUE;
        if (!manager)
            return FALSE;
        m_fVolume = 1.0f;
        m_bPaused = 0;
        m_bEnabled = 1;
        m_pManager = manager;
        return TRUE;
    }
    void StopAll() override
    {
        if (IsReady())
            DestroyAll();
    }
    void Pause() override
    {
        if (!IsReady() || m_bPaused)
            return;
        for (const auto& list : m_Active)
            for (Voice* v : list)
                if (!v->GetSound().IsEmpty())
                    PauseSound(Engine(), v->GetSound(), 50);
        m_bPaused = 1;
    }
    void Resume() override
    {
        if (!IsReady() || !m_bPaused)
            return;
        for (const auto& list : m_Active)
            for (Voice* v : list)
                if (!v->GetSound().IsEmpty())
                    ResumeSound(v->GetSound(), 50);
        m_bPaused = 0;
    }

    const std::vector<Voice*>& Active(int kind) const { return m_Active[kind]; }
    const Voice* Pending(int kind) const { return m_pPending[kind]; }

protected:
    explicit CGroupedSoundPlayer(size_t keep) : m_nKeep(keep)
    {
        for (auto& list : m_Active)
            list.reserve(keep + 2);
    }

    // The kind's pending voice, made on demand; null when it cannot be made.
    Voice* PendingVoice(int kind)
    {
        if (!m_pPending[kind]) {
            auto* v = new (std::nothrow) Voice();
            if (!v)
                return nullptr;
            if (!v->Setup(m_pManager, kind)) {
                delete v;
                return nullptr;
            }
            m_pPending[kind] = v;
        }
        return m_pPending[kind];
    }

    void DestroyKind(int kind)
    {
        for (Voice* v : m_Active[kind])
            delete v;
        m_Active[kind].clear();
        delete m_pPending[kind];
        m_pPending[kind] = nullptr;
    }

    void DestroyAll()
    {
        for (int kind = 0; kind < Kinds; ++kind)
            DestroyKind(kind);
    }

    void UpdateKind(int kind, float volume, float factor, bool mayStart)
    {
        std::vector<Voice*>& list = m_Active[kind];
        size_t kept = 0;
        for (Voice* v : list) {
            if (v->Update(volume, factor, mayStart) && v->IsAlive())
                list[kept++] = v;
            else
                delete v;
        }
        list.resize(kept);
        Voice*& pending = m_pPending[kind];
        if (!pending)
            return;
        if (!pending->IsAlive()) {
            delete pending;
            pending = nullptr;
            return;
        }
        if (list.size() > m_nKeep) {
            // The quietest go first; of equal volumes the older.
            StableSortSmall(list, [](const Voice* a, const Voice* b) {
                if (a->IsAlive() != b->IsAlive())
                    return !a->IsAlive();
                return a->GetVolume() < b->GetVolume();
            });
            const size_t drop = list.size() - m_nKeep;
            for (size_t i = 0; i < drop; ++i)
                delete list[i];
            list.erase(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(drop));
        }
        pending->Update(volume, factor, mayStart);
        list.push_back(pending);
        pending = nullptr;
    }

    std::vector<Voice*> m_Active[Kinds];
    Voice* m_pPending[Kinds] = {};

private:
    size_t m_nKeep;
};
