/*
 * Builds the filters a playback chain is joined from and answers the COM calls on them and their
 * pins. No audio data passes through here: a filter only declares, by media kind, what its input
 * takes and what its outputs then carry. When an input is joined, Accepts is asked first and
 * InputConnected then makes or retypes the outputs, so a chain has to be joined from the file
 * source towards the renderer. The probe result travels along inside the media types, which gives
 * later filters the facts of the same file.
 */
#include "platform/dshow/DShowFilters.h"

#include <algorithm>
#include <cstring>

namespace tq::dshow {

namespace {

// Compares identifiers by value, not by address, so a caller's own copy of an interface identifier
// matches too.
bool IsInterface(REFIID iid, std::initializer_list<const IID*> ids)
{
    return std::any_of(ids.begin(), ids.end(), [&](const IID* id) { return IsEqualGUID(iid, *id); });
}

class PinEnumerator final : public IEnumPins {
public:
    // Takes a snapshot of the pin list. A pin added to the filter during the enumeration does not
    // show up in it, and the raw pointers stay valid because the filter owns each pin through a
    // unique_ptr and does not move it.
    explicit PinEnumerator(const std::vector<std::unique_ptr<Pin>>& pins, IUnknown& owner) : m_owner(owner)
    {
        for (const auto& pin : pins)
            m_pins.push_back(pin.get());
        m_owner.AddRef(); // the pins live as long as their filter
    }

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        if (!IsInterface(iid, {&IID_IUnknown, &IID_IEnumPins})) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        *object = static_cast<IEnumPins*>(this);
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0) {
            // This may delete the filter together with its pins. The enumerator's own pointers
            // dangle from then on, but its destructor does not follow them.
            m_owner.Release();
            delete this;
        }
        return left;
    }
    // Hands out up to `count` pins from the current place, each with a reference the caller must
    // release. Asking for 3 when 2 are left stores 2, sets *fetched to 2 and gives S_FALSE; the
    // next call stores none. `fetched` may be null, and then the result alone tells whether the
    // request was met in full.
    HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) override
    {
        if (pins == nullptr)
            return E_POINTER;
        ULONG n = 0;
        while (n < count && m_next < m_pins.size()) {
            pins[n] = m_pins[m_next++];
            pins[n]->AddRef();
            ++n;
        }
        if (fetched != nullptr)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT Reset() override
    {
        m_next = 0;
        return S_OK;
    }

private:
    ~PinEnumerator() = default;

    IUnknown& m_owner;
    std::vector<Pin*> m_pins;
    std::size_t m_next = 0;
    std::atomic<ULONG> m_refs{1};
};

class Ac3ParserFilter final : public FilterBase {
public:
    Ac3ParserFilter() { AddPin(PINDIR_INPUT, u"Input"); }
    bool Accepts(const MediaType& type) const override
    {
        // The kind is tested first, so the probe is only followed for file bytes, a type that the
        // file source makes with its probe attached.
        return type.kind == MediaKind::FileBytes && type.probe->container == Container::Ac3File;
    }
    void InputConnected(const MediaType& type) override { SetOutput(u"Audio", {MediaKind::Ac3, type.probe}); }
};

class WaveParserFilter final : public FilterBase {
public:
    WaveParserFilter() { AddPin(PINDIR_INPUT, u"input pin"); }
    bool Accepts(const MediaType& type) const override
    {
        return type.kind == MediaKind::FileBytes && type.probe->container == Container::Wave;
    }
    void InputConnected(const MediaType& type) override
    {
        const bool pcm = type.probe->coding == AudioCoding::Pcm;
        // Audio that is not PCM still gets an output pin, but as OtherAudio, which no filter here
        // accepts. The parser connects, and the next join from this pin is what fails.
        SetOutput(u"output", {pcm ? MediaKind::Pcm : MediaKind::OtherAudio, type.probe});
    }
};

// Program and system streams and MPEG audio files. Its audio pin is named
// after the first audio stream's coding: "Audio" for MPEG audio, "LPCM" or
// "AC3"; a program stream with video also shows a "Video" pin first.
class DemuxFilter final : public FilterBase {
public:
    DemuxFilter() { AddPin(PINDIR_INPUT, u"Input"); }
    bool Accepts(const MediaType& type) const override
    {
        return type.kind == MediaKind::FileBytes &&
               (type.probe->container == Container::ProgramStream || type.probe->container == Container::MpegAudioFile);
    }
    void InputConnected(const MediaType& type) override
    {
        // With video present the first output pin is not the audio one, so a caller after the
        // sound has to pick its pin by name or try the next.
        if (type.probe->hasVideo)
            SetOutput(u"Video", {MediaKind::Video, type.probe});
        switch (type.probe->coding) {
        case AudioCoding::MpegAudio: SetOutput(u"Audio", {MediaKind::MpegAudio, type.probe}); break;
        case AudioCoding::DvdLpcm: SetOutput(u"LPCM", {MediaKind::DvdLpcm, type.probe}); break;
        case AudioCoding::Ac3: SetOutput(u"AC3", {MediaKind::Ac3, type.probe}); break;
        // A coding without a case gets no audio pin, yet the input stays connected.
        default: break;
        }
    }
};

class MpegAudioDecoderFilter final : public FilterBase {
public:
    MpegAudioDecoderFilter() { AddPin(PINDIR_INPUT, u"XForm In"); }
    bool Accepts(const MediaType& type) const override { return type.kind == MediaKind::MpegAudio; }
    void InputConnected(const MediaType& type) override { SetOutput(u"XForm Out", {MediaKind::Pcm, type.probe}); }
};

class Ac3DecoderFilter final : public FilterBase {
public:
    Ac3DecoderFilter() { AddPin(PINDIR_INPUT, u"XForm In"); }
    bool Accepts(const MediaType& type) const override
    {
        // Also takes DVD LPCM, so the demultiplexer's "LPCM" and "AC3" pins both lead through this
        // class to PCM.
        return type.kind == MediaKind::Ac3 || type.kind == MediaKind::DvdLpcm;
    }
    void InputConnected(const MediaType& type) override { SetOutput(u"XForm Out", {MediaKind::Pcm, type.probe}); }
};

// The end of a chain: it makes no output pin, and IsRenderer marks it as the place where the graph
// starts its search upstream for the file.
class AudioRendererFilter final : public FilterBase {
public:
    AudioRendererFilter() { AddPin(PINDIR_INPUT, u"Audio Input pin (rendered)"); }
    bool Accepts(const MediaType& type) const override { return type.kind == MediaKind::Pcm; }
    bool IsRenderer() const override { return true; }
};

} // namespace

// The filter is held as a plain reference without counting it. Since the filter owns the pin, a
// counted reference would keep both alive forever.
Pin::Pin(FilterBase& filter, PIN_DIRECTION direction, std::u16string name, MediaType type)
    : m_filter(filter), m_direction(direction), m_name(std::move(name)), m_type(std::move(type))
{
}

HRESULT Pin::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    if (!IsInterface(iid, {&IID_IUnknown, &IID_IPin})) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    *object = static_cast<IPin*>(this);
    return S_OK;
}

ULONG Pin::AddRef()
{
    return m_filter.AddRef();
}

ULONG Pin::Release()
{
    return m_filter.Release();
}

HRESULT Pin::QueryDirection(PIN_DIRECTION* direction)
{
    if (direction == nullptr)
        return E_POINTER;
    *direction = m_direction;
    return S_OK;
}

HRESULT Pin::QueryPinInfo(PIN_INFO* info)
{
    if (info == nullptr)
        return E_POINTER;
    info->pFilter = &m_filter;
    // The caller gets a counted filter pointer in the structure and must release it.
    m_filter.AddRef();
    info->dir = m_direction;
    // Leaves room for the terminator: a name of MAX_PIN_NAME units or more is cut to MAX_PIN_NAME
    // - 1.
    const std::size_t n = std::min<std::size_t>(m_name.size(), MAX_PIN_NAME - 1);
    std::memcpy(info->achName, m_name.data(), n * sizeof(WCHAR));
    info->achName[n] = 0;
    return S_OK;
}

HRESULT Pin::ConnectedTo(IPin** pin)
{
    if (pin == nullptr)
        return E_POINTER;
    *pin = m_peer;
    // The null peer has already been stored in *pin, so a caller that gets this error holds no
    // stale pointer and has nothing to release.
    if (m_peer == nullptr)
        return VFW_E_NOT_CONNECTED;
    m_peer->AddRef();
    return S_OK;
}

HRESULT FilterBase::QueryInterface(REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    if (!IsInterface(iid, {&IID_IUnknown, &IID_IBaseFilter})) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    *object = static_cast<IBaseFilter*>(this);
    return S_OK;
}

ULONG FilterBase::AddRef()
{
    return ++m_refs;
}

ULONG FilterBase::Release()
{
    // The count is kept in a local because m_refs no longer exists once the object has deleted
    // itself.
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT FilterBase::EnumPins(IEnumPins** pins)
{
    if (pins == nullptr)
        return E_POINTER;
    *pins = new PinEnumerator(m_pins, *this);
    return S_OK;
}

HRESULT FilterBase::FindPin(LPCWSTR name, IPin** pin)
{
    if (pin == nullptr)
        return E_POINTER;
    *pin = nullptr;
    if (name == nullptr)
        return E_POINTER;
    for (const auto& candidate : m_pins) {
        // Exact, case-sensitive comparison; the first pin with the name wins.
        if (candidate->Name() == name) {
            *pin = candidate.get();
            candidate->AddRef();
            return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}

// Returns a borrowed pointer without a reference. It is null for a filter without an input, such
// as the file source.
Pin* FilterBase::InputPin() const
{
    for (const auto& pin : m_pins)
        if (pin->Direction() == PINDIR_INPUT)
            return pin.get();
    return nullptr;
}

// Pins are allocated one by one so that their addresses survive growth of the vector; peers and
// enumerators keep raw pointers to them.
Pin& FilterBase::AddPin(PIN_DIRECTION direction, const std::u16string& name, MediaType type)
{
    m_pins.push_back(std::make_unique<Pin>(*this, direction, name, std::move(type)));
    return *m_pins.back();
}

void FilterBase::SetOutput(const std::u16string& name, MediaType type)
{
    for (const auto& pin : m_pins) {
        // Retyping the existing pin keeps its address and its peer, so joining the input again
        // does not add a second pin of the same name.
        if (pin->Direction() == PINDIR_OUTPUT && pin->Name() == name) {
            pin->SetType(std::move(type));
            return;
        }
    }
    AddPin(PINDIR_OUTPUT, name, std::move(type));
}

FileSourceFilter::FileSourceFilter(std::string path, std::shared_ptr<const ProbeInfo> probe)
    : m_path(std::move(path)), m_probe(std::move(probe))
{
    AddPin(PINDIR_OUTPUT, u"Output", {MediaKind::FileBytes, m_probe});
}

// The file source is missing from this list because it needs a path and a probe result; the graph
// makes it in AddSourceFilter.
FilterBase* CreateFilter(REFCLSID clsid)
{
    if (clsid == CLSID_DSoundRender)
        return new AudioRendererFilter;
    if (clsid == CLSID_AC3Parser)
        return new Ac3ParserFilter;
    if (clsid == CLSID_WAVEParser)
        return new WaveParserFilter;
    if (clsid == CLSID_ProgramStreamDemux)
        return new DemuxFilter;
    if (clsid == CLSID_MpegAudioDecoder)
        return new MpegAudioDecoderFilter;
    if (clsid == CLSID_DefaultAc3Decoder)
        return new Ac3DecoderFilter;
    return nullptr;
}

} // namespace tq::dshow

IPin* DShowFirstPin(IBaseFilter* filter, PIN_DIRECTION direction)
{
    IEnumPins* pins = nullptr;
    if (filter == nullptr || FAILED(filter->EnumPins(&pins)))
        return nullptr;
    IPin* found = nullptr;
    IPin* pin = nullptr;
    // Asking for one pin at a time makes S_OK mean that a pin was delivered. Pins of the other
    // direction are released at once, while the match keeps its reference, which passes to the
    // caller.
    while (found == nullptr && pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_DIRECTION its;
        if (SUCCEEDED(pin->QueryDirection(&its)) && its == direction)
            found = pin;
        else
            pin->Release();
    }
    pins->Release();
    return found;
}
