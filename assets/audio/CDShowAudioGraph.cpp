/*
 * Builds a DirectShow playback graph for one file, from a source filter through parser and decoder
 * to the DirectSound renderer, and steers it. Open resolves the path and either keeps the present
 * graph or runs ReleaseGraph, CreateGraph and BuildGraph in that order. BuildGraph carries one
 * owned output pin, current, down the chain; each filter that connects replaces it with its own
 * output. Open, Close and the transport calls take m_lock, and the private helpers count on it
 * being held.
 */
#include "assets/audio/CDShowAudioGraph.h"

#include "assets/core/CAssetManager.h"
#include "core/files/CTextFile.h"
#include "core/text/DvdErr.h"
#include "core/state/CGlobal.h"
#include "platform/dshow/DShowInterfaces.h"

namespace {

constexpr int kOk = 0;

constexpr const char16_t* kDefaultAc3Decoder = u"{A753A1EC-973E-4718-AF8E-A3F554D45C44}";


// Breaks every connection of the filter's pins, at both ends.
void DisconnectAll(IGraphBuilder* graph, IBaseFilter* filter)
{
    IEnumPins* pins = nullptr;
    if (FAILED(filter->EnumPins(&pins)))
        return;
    IPin* pin = nullptr;
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        IPin* other = nullptr;
        if (SUCCEEDED(pin->ConnectedTo(&other)) && other != nullptr) {
            // Disconnect frees only the pin it is given, so a single call would leave the other
            // end still holding its partner.
            graph->Disconnect(other);
            graph->Disconnect(pin);
            other->Release();
        }
        pin->Release();
    }
    pins->Release();
}

} // namespace

CDShowAudioGraph::CDShowAudioGraph()
{
    CString path;
    if (CGlobal::Instance().GetFilePath(CGlobal::FILE_AC3, path)) {
        CTextFile file(path);
        CString line;
        // Only a class identifier counts: anything else would leave no decoder to try.
        GUID clsid;
        if (file.IsOpen() && file.ReadLine(line)) {
            line.Trim();
            if (!line.IsEmpty() && SUCCEEDED(CLSIDFromString(line.GetString(), &clsid)))
                m_decoders.push_back(line);
        }
    }
    // The list ends with exactly one entry: the identifier from the file or the default.
    if (m_decoders.empty())
        m_decoders.push_back(CString(kDefaultAc3Decoder));
}

CDShowAudioGraph::~CDShowAudioGraph()
{
    // The graph's interfaces must be released before CoUninitialize, so Close comes first.
    Close();
    if (m_comStarted)
        CoUninitialize();
}

int CDShowAudioGraph::Open(const CAssetToken& token, int stream)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Playback stops before anything can fail: if the path lookup returns a code, the old graph
    // stays built but stopped. A reused graph is likewise handed back stopped and must be started
    // with Run.
    if (m_control != nullptr)
        m_control->Stop();
    CString path;
    const int code = CAssetManager::Instance().GetFilePath(token, path, CAssetManager::PATH_EXTRACT);
    if (code != 0)
        return code;
    if (m_graph != nullptr && path == m_file && stream == m_stream)
        return kOk;
    // CreateGraph writes straight into the member pointers, so the old interfaces have to be
    // released first or their references would leak.
    ReleaseGraph();
    int result = CreateGraph();
    if (result == kOk)
        result = BuildGraph(path);
    if (result != kOk) {
        // Nothing half-built stays: the next Open of this file tries again.
        ReleaseGraph();
        m_file.Empty();
        return result;
    }
    m_file = path;
    m_stream = stream;
    return kOk;
}

void CDShowAudioGraph::Close()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_control != nullptr)
        m_control->Stop();
    m_file.Empty();
    m_stream = 0;
    ReleaseGraph();
}

int CDShowAudioGraph::Run()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_control == nullptr)
        return kOk;
    // Run may return S_FALSE while filters are still changing state; FAILED lets that pass as
    // success.
    return FAILED(m_control->Run()) ? DS_CANNOT_RUN_GRAPH : kOk;
}

void CDShowAudioGraph::Stop()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_control != nullptr)
        m_control->Stop();
}

int CDShowAudioGraph::Seek(LONGLONG position)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // AM_SEEKING_NoPositioning leaves the stop position as it is, which is why no stop value is
    // passed.
    if (m_seeking != nullptr)
        m_seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    return kOk;
}

int CDShowAudioGraph::GetPosition(LONGLONG& position)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    position = 0;
    if (m_seeking == nullptr)
        return kOk;
    return FAILED(m_seeking->GetCurrentPosition(&position)) ? DS_GRAPH_ERROR : kOk;
}

int CDShowAudioGraph::GetDuration(LONGLONG& duration)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    duration = 0;
    if (m_seeking == nullptr)
        return kOk;
    return FAILED(m_seeking->GetDuration(&duration)) ? DS_GRAPH_ERROR : kOk;
}

CString CDShowAudioGraph::GetFile() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_file;
}

int CDShowAudioGraph::GetBuildCount() const
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    return m_builds;
}

int CDShowAudioGraph::CreateGraph()
{
    // S_FALSE, for a thread already initialised, also counts as success and also needs a matching
    // CoUninitialize. After a failed call the flag stays false, so the destructor does not undo an
    // initialisation this object never made.
    if (!m_comStarted && SUCCEEDED(CoInitialize(nullptr)))
        m_comStarted = true;
    // The tests run in order, so m_graph is set before it is queried. Whatever was obtained before
    // a failure stays in the members for Open to release.
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&m_graph))) ||
        FAILED(m_graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_control))) ||
        FAILED(m_graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m_seeking))))
        return DS_CANNOT_CREATE_GRAPH;
    return kOk;
}

int CDShowAudioGraph::BuildGraph(const CString& path)
{
    // Counted at the start, so a build that fails further down counts too.
    ++m_builds;
    IBaseFilter* source = nullptr;
    if (FAILED(m_graph->AddSourceFilter(path.GetString(), u"Source", &source)))
        return DS_CANNOT_BUILD_GRAPH;
    IPin* current = DShowFirstPin(source, PINDIR_OUTPUT);
    // The graph holds its own reference to the filter, so the local one can go while current is
    // still in use.
    source->Release();
    if (current == nullptr)
        return DS_CANNOT_BUILD_GRAPH;

    IBaseFilter* renderer = nullptr;
    IPin* rendererInput = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_DSoundRender, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                   reinterpret_cast<void**>(&renderer)))) {
        if (SUCCEEDED(m_graph->AddFilter(renderer, u"Audio Renderer")))
            rendererInput = DShowFirstPin(renderer, PINDIR_INPUT);
        renderer->Release();
    }
    if (rendererInput == nullptr) {
        current->Release();
        return DS_CANNOT_BUILD_GRAPH;
    }

    // AC-3 file: parser, then a decoder of the list; else on from the parser's output.
    bool done = false;
    // A parser that connects moves current on even when no decoder follows. For a WAVE file that
    // the AC-3 parser refuses, current is still the source's pin when the WAVE parser is tried.
    if (AddFilterAndConnect(CLSID_AC3Parser, current))
        done = TryDecoders(current);
    if (!done && AddFilterAndConnect(CLSID_WAVEParser, current))
        done = true;
    if (!done) {
        static constexpr const char16_t* kAudioPins[] = {u"Audio", u"LPCM", u"AC3", nullptr};
        // If neither the MPEG decoder nor a listed one connects, current remains the
        // demultiplexer's audio pin and is offered to the renderer as it is.
        if (AddFilterAndConnect(CLSID_ProgramStreamDemux, current, kAudioPins) &&
            !AddFilterAndConnect(CLSID_MpegAudioDecoder, current))
            TryDecoders(current);
    }
    // ConnectDirect inserts no filters of its own, so this last link decides whether the whole
    // chain fits.
    const HRESULT hr = m_graph->ConnectDirect(current, rendererInput, nullptr);
    current->Release();
    rendererInput->Release();
    return FAILED(hr) ? DS_CANNOT_BUILD_GRAPH : kOk;
}

// On success the old pin is released and current owns the new output; on failure current is
// unchanged and the filter is out of the graph, so callers can try one candidate after another on
// the same pin.
bool CDShowAudioGraph::AddFilterAndConnect(const GUID& clsid, IPin*& current, const char16_t* const* outputNames)
{
    IBaseFilter* filter = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(&filter))))
        return false;
    IPin* input = nullptr;
    IPin* output = nullptr;
    bool added = SUCCEEDED(m_graph->AddFilter(filter, nullptr));
    bool ok = added && (input = DShowFirstPin(filter, PINDIR_INPUT)) != nullptr &&
              SUCCEEDED(m_graph->ConnectDirect(current, input, nullptr));
    if (ok) {
        if (outputNames == nullptr) {
            output = DShowFirstPin(filter, PINDIR_OUTPUT);
        } else {
            for (const char16_t* const* name = outputNames; *name != nullptr && output == nullptr; ++name)
                if (FAILED(filter->FindPin(*name, &output)))
                    output = nullptr;
        }
        ok = output != nullptr;
    }
    if (input != nullptr)
        input->Release();
    if (!ok) {
        // The input may already be connected when no output pin is found. Breaking that link frees
        // current for the next candidate.
        DisconnectAll(m_graph, filter);
        if (added)
            m_graph->RemoveFilter(filter);
    } else {
        current->Release();
        current = output;
    }
    filter->Release();
    return ok;
}

bool CDShowAudioGraph::TryDecoders(IPin*& current)
{
    for (const CString& text : m_decoders) {
        GUID clsid;
        // An entry that does not parse is skipped and does not end the search.
        if (FAILED(CLSIDFromString(text.GetString(), &clsid)))
            continue;
        if (AddFilterAndConnect(clsid, current))
            return true;
    }
    return false;
}

void CDShowAudioGraph::ReleaseGraph()
{
    if (m_control != nullptr)
        m_control->Stop();
    // Both interfaces were queried from the graph and hold references to it, so it can go only
    // when all three are released.
    SafeRelease(m_seeking);
    SafeRelease(m_control);
    SafeRelease(m_graph);
}
