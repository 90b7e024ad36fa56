// The static voice: the whole sound in its own DirectSound buffer, filled
// once from its wave source. The engine keeps one preloaded static voice per
// non-streamed sound id; every load clones it, so that all instances of a
// sound share the sound memory (duplicated buffers) while each has its own
// buffer object, wave source, position, settings, ramps and state.
#pragma once

#include "sound/sound_voice.h"
#include "sound/wave_source.h"

class CStaticVoice final : public CBufferVoice {
public:
    CStaticVoice() = default;
    ~CStaticVoice() override;

    HRESULT Play() override;
    HRESULT SetPositionBytes(DWORD bytes) override;
    HRESULT GetPositionBytes(DWORD* bytes) override;
    HRESULT SetLoop(BOOL loop) override;
    HRESULT GetLengthBytes(DWORD* bytes) override;
    HRESULT IsReady() override;

    // Clones `source` (the caller keeps its own), creates a buffer sized and
    // formatted from it with the caller's flags plus DSBCAPS_LOCDEFER and
    // DSBCAPS_GETCURRENTPOSITION2, and attaches both with filling.
    static HRESULT CreateFromSource(CWaveSource* source, DWORD flags, CStaticVoice* voice, IDirectSound8* device,
                                    const GUID& algorithm);
    // The same from the image of a WAV file in memory (a bank entry); the
    // voice reads from the image for as long as it lives.
    static HRESULT CreateFromImage(const BYTE* image, DWORD size, DWORD flags, CStaticVoice* voice,
                                   IDirectSound8* device, const GUID& algorithm);
    // A new voice sharing the sound memory of `source`.
    static HRESULT Clone(CStaticVoice* source, CStaticVoice** out);
    static HRESULT CloneInto(CStaticVoice* source, CStaticVoice* target);
    // Takes record and source from the holders (nulling them) into the
    // voice; fills the buffer first when asked. A fill that fails leaves the
    // voice as it was and answers S_OK.
    static HRESULT Attach(CStaticVoice* voice, CSoundBuffer** record, CWaveSource** source, bool fill);

    // Restores a lost buffer and fills it again.
    HRESULT RestoreAndRefill();
    // Moves everything into `target` and resets this voice.
    HRESULT MoveTo(CStaticVoice* target);
    // Hands record and source to the caller and resets this voice.
    HRESULT DetachAll(CSoundBuffer** record, CWaveSource** source);

protected:
    HRESULT Start() override;
    HRESULT HaltBuffer(bool rewind) override;
    HRESULT ApplyFrequency(DWORD hz) override { return m_pBuffer->SetFrequency(hz); }
    HRESULT ReadFrequency(DWORD* hz) override { return m_pBuffer->GetFrequency(hz); }
    HRESULT ReadLength(DWORD* bytes) override { return m_pSource->GetSize(bytes); }
    bool Ready() const override { return m_pRecord && m_pSource && m_pBuffer; }
    // A lost buffer is restored and filled again; a playing voice then stops.
    bool BufferLost(HRESULT statusResult, DWORD status) const override;
    HRESULT RecoverLostBuffer() override;
    HRESULT PlayingStep(DWORD elapsedMs, HRESULT statusResult, DWORD status) override;

private:
    void ReleaseAll();
    // Seeks the source to 0 and copies it into the whole buffer, silence
    // after the data.
    static HRESULT Fill(IDirectSoundBuffer* buffer, CWaveSource* source);

    CWaveSource* m_pSource = nullptr;  // owned
};
