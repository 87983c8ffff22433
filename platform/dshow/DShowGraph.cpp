// The filter graph: holds filters, joins pins and plays the chain that ends
// at the audio renderer. m_lock guards the filter list, the connections of
// every pin in the graph and the playback object; the playback has its own
// lock, taken inside this one.
#include "platform/dshow/DShowFilters.h"
#include "platform/dshow/DShowPlayback.h"

#include <QString>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace tq::dshow {

namespace {

// `text` must end with a zero unit, since no length is passed.
std::string Utf8(LPCWSTR text)
{
    return QString::fromUtf16(text).toUtf8().toStdString();
}

// Gives null both for a null pointer and for a pin of some other implementation, so callers answer
// both with one E_POINTER.
Pin* OurPin(IPin* pin)
{
    return pin != nullptr ? dynamic_cast<Pin*>(pin) : nullptr;
}

FilterBase* OurFilter(IBaseFilter* filter)
{
    return filter != nullptr ? dynamic_cast<FilterBase*>(filter) : nullptr;
}

class FilterGraph final : public IGraphBuilder, public IMediaControl, public IMediaSeeking {
public:
    FilterGraph() = default;

    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        // IUnknown is answered with the IGraphBuilder base, the same pointer CreateFilterGraph
        // returns, so the object has one identity whichever interface is asked.
        if (iid == IID_IUnknown || iid == IID_IFilterGraph || iid == IID_IGraphBuilder)
            *object = static_cast<IGraphBuilder*>(this);
        else if (iid == IID_IMediaControl)
            *object = static_cast<IMediaControl*>(this);
        else if (iid == IID_IMediaSeeking)
            *object = static_cast<IMediaSeeking*>(this);
        else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

    HRESULT AddFilter(IBaseFilter* filter, LPCWSTR) override
    {
        FilterBase* ours = OurFilter(filter);
        if (ours == nullptr)
            return E_POINTER;
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // Adding a filter twice to the same graph succeeds without a second entry or reference. A
        // filter held by another graph is refused, because it can point back to only one.
        if (ours->Graph() != nullptr)
            return ours->Graph() == this ? S_OK : E_INVALIDARG;
        ours->SetGraph(this);
        ours->AddRef();
        m_filters.push_back(ours);
        return S_OK;
    }

    HRESULT RemoveFilter(IBaseFilter* filter) override
    {
        FilterBase* ours = OurFilter(filter);
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // The list holds no null entry, so a null or foreign filter is simply not found here.
        const auto at = std::find(m_filters.begin(), m_filters.end(), ours);
        if (at == m_filters.end())
            return VFW_E_NOT_IN_GRAPH;
        // The links go first, while the filter is surely alive; otherwise neighbouring pins would
        // keep pointing at it. The reference is dropped last because that may delete the filter.
        for (const auto& pin : ours->Pins())
            Unlink(pin.get());
        m_filters.erase(at);
        ours->SetGraph(nullptr);
        ours->Release();
        return S_OK;
    }

    HRESULT ConnectDirect(IPin* output, IPin* input, const AM_MEDIA_TYPE*) override
    {
        Pin* out = OurPin(output);
        Pin* in = OurPin(input);
        if (out == nullptr || in == nullptr)
            return E_POINTER;
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (out->Filter().Graph() != this || in->Filter().Graph() != this)
            return VFW_E_NOT_IN_GRAPH;
        // Refusing a filter joined to itself also matters below: InputConnected may change the
        // input filter's pin list and types while it reads the type of `out`, which therefore has
        // to belong to another filter.
        if (out->Direction() != PINDIR_OUTPUT || in->Direction() != PINDIR_INPUT || &out->Filter() == &in->Filter())
            return VFW_E_CANNOT_CONNECT;
        if (out->Peer() != nullptr || in->Peer() != nullptr)
            return VFW_E_ALREADY_CONNECTED;
        // The output must already know its type, which for parsers and decoders happens only after
        // their own input is joined. For an AC3 file the order is source to parser (FileBytes),
        // parser to decoder (Ac3), decoder to renderer (Pcm).
        if (out->Type().kind == MediaKind::None || !in->Filter().Accepts(out->Type()))
            return VFW_E_TYPE_NOT_ACCEPTED;
        out->SetPeer(in);
        in->SetPeer(out);
        in->Filter().InputConnected(out->Type());
        // The playback was built from the old chain; the next call that needs one builds it anew
        // through Playback.
        m_playback.reset(); // the chain changed
        return S_OK;
    }

    HRESULT Disconnect(IPin* pin) override
    {
        Pin* ours = OurPin(pin);
        if (ours == nullptr)
            return E_POINTER;
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        if (ours->Filter().Graph() != this)
            return VFW_E_NOT_IN_GRAPH;
        if (ours->Peer() == nullptr)
            return S_FALSE;
        // Clears this end only. The other pin keeps its peer until Disconnect is called on it as
        // well, unlike Unlink, which clears both.
        ours->SetPeer(nullptr);
        m_playback.reset();
        return S_OK;
    }

    HRESULT AddSourceFilter(LPCWSTR file, LPCWSTR name, IBaseFilter** filter) override
    {
        if (file == nullptr || filter == nullptr)
            return E_POINTER;
        *filter = nullptr;
        const std::string path = Utf8(file);
        // Opened only to tell a file that cannot be read from one whose content is unknown; the
        // handle is closed before the probe runs.
        if (FILE* probeOpen = std::fopen(path.c_str(), "rb"))
            std::fclose(probeOpen);
        else
            return VFW_E_NOT_FOUND;
        auto probe = std::make_shared<const ProbeInfo>(ProbeFile(path));
        auto* source = new FileSourceFilter(path, std::move(probe));
        // The new source starts with one reference and AddFilter takes a second for the graph. On
        // success the first passes to the caller; on failure releasing it deletes the source.
        const HRESULT hr = AddFilter(source, name);
        if (FAILED(hr)) {
            source->Release();
            return hr;
        }
        *filter = source; // the caller's reference
        return S_OK;
    }

    HRESULT Run() override
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        AudioPlayback* playback = Playback();
        // Without a chain from a renderer back to a file source there is nothing to play, and
        // m_state stays as it was.
        if (playback == nullptr)
            return VFW_E_NOT_CONNECTED;
        playback->Run();
        m_state = State_Running;
        return S_OK;
    }

    HRESULT Pause() override
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // Playback() builds the object when it is missing. A graph without a complete chain still
        // becomes paused and reports success.
        if (AudioPlayback* playback = Playback())
            playback->Stop();
        m_state = State_Paused;
        return S_OK;
    }

    HRESULT Stop() override
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // Looks at the member directly instead of calling Playback(), so stopping does not build a
        // playback just to stop it.
        if (m_playback)
            m_playback->Stop();
        m_state = State_Stopped;
        return S_OK;
    }

    // The timeout is ignored: the answer is the state set by the last successful Run, Pause or
    // Stop.
    HRESULT GetState(LONG, OAFilterState* state) override
    {
        if (state == nullptr)
            return E_POINTER;
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        *state = m_state;
        return S_OK;
    }

    HRESULT GetDuration(LONGLONG* duration) override
    {
        if (duration == nullptr)
            return E_POINTER;
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // Read from the probe result, so the length is available before any playback exists.
        const FileSourceFilter* source = RenderedSource();
        if (source == nullptr)
            return E_NOTIMPL;
        *duration = source->Probe().duration;
        return S_OK;
    }

    HRESULT GetCurrentPosition(LONGLONG* position) override
    {
        if (position == nullptr)
            return E_POINTER;
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        // May build the playback, so a position can be asked for before the first Run.
        AudioPlayback* playback = Playback();
        if (playback == nullptr)
            return E_NOTIMPL;
        *position = playback->GetPosition();
        return S_OK;
    }

    // The stop position is the end of the file, since SetPositions ignores its stop arguments.
    HRESULT GetStopPosition(LONGLONG* stop) override { return GetDuration(stop); }

    HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG*, DWORD) override
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        AudioPlayback* playback = Playback();
        if (playback == nullptr)
            return E_NOTIMPL;
        // The low two bits are compared as one mode, so further flags above them do not matter.
        // Any other mode leaves the position alone, does not look at `current` and gives S_OK.
        if ((currentFlags & 0x3) == AM_SEEKING_AbsolutePositioning) {
            if (current == nullptr)
                return E_POINTER;
            playback->Seek(*current);
        }
        return S_OK;
    }

private:
    // Private, so that the object ends only through Release. The playback goes first, before the
    // chain is taken apart.
    ~FilterGraph()
    {
        m_playback.reset();
        for (FilterBase* filter : m_filters) {
            // Filters can outlive the graph through references held elsewhere, so they must keep
            // neither a peer nor a graph pointer. A later filter's pin may still name a filter
            // already deleted in this loop; that pointer is only overwritten, not followed.
            for (const auto& pin : filter->Pins())
                pin->SetPeer(nullptr);
            filter->SetGraph(nullptr);
            filter->Release();
        }
    }

    // Breaks both ends of a pin's connection.
    void Unlink(Pin* pin)
    {
        if (Pin* peer = pin->Peer()) {
            peer->SetPeer(nullptr);
            pin->SetPeer(nullptr);
            m_playback.reset();
        }
    }

    // The file source at the head of the chain that ends at a connected
    // renderer, or null.
    const FileSourceFilter* RenderedSource() const
    {
        // Walks from each renderer's input to the peer's filter and on to that filter's input.
        // With source, parser, decoder and renderer the source is met on the third step. A
        // renderer whose chain breaks off is passed over and the next one is tried.
        for (FilterBase* filter : m_filters) {
            if (!filter->IsRenderer())
                continue;
            const Pin* pin = filter->InputPin();
            // Each step goes one filter upstream; a chain is never longer than the graph.
            for (std::size_t steps = 0; pin != nullptr && pin->Peer() != nullptr && steps <= m_filters.size(); ++steps) {
                FilterBase& upstream = pin->Peer()->Filter();
                // The cast holds because FileSourceFilter is the only class that answers true to
                // IsSource; another source class would break it.
                if (upstream.IsSource())
                    return static_cast<const FileSourceFilter*>(&upstream);
                pin = upstream.InputPin();
            }
        }
        return nullptr;
    }

    // Builds the playback on first use and returns a borrowed pointer. Call it with m_lock held
    // and do not keep the result after unlocking, since a change of the connections destroys the
    // object.
    AudioPlayback* Playback()
    {
        if (!m_playback) {
            const FileSourceFilter* source = RenderedSource();
            if (source == nullptr)
                return nullptr;
            const ProbeInfo& probe = source->Probe();
            m_playback = std::make_unique<AudioPlayback>(source->Path(), probe.duration, probe.rate, probe.channels);
        }
        return m_playback.get();
    }

    // Starts at one, the reference handed to the caller of CreateFilterGraph.
    std::atomic<ULONG> m_refs{1};
    std::recursive_mutex m_lock;
    std::vector<FilterBase*> m_filters; // each holds one reference
    // Null until first needed and again after the chain changes.
    std::unique_ptr<AudioPlayback> m_playback;
    OAFilterState m_state = State_Stopped;
};

} // namespace

IUnknown* CreateFilterGraph()
{
    // The cast names one base because the graph inherits several interfaces, each with its own
    // IUnknown, and a direct conversion would be ambiguous.
    return static_cast<IGraphBuilder*>(new FilterGraph);
}

} // namespace tq::dshow
