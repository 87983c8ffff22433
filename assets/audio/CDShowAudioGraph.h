#pragma once
// CDShowAudioGraph: plays the audio of a media file while a menu or a track is
// previewed. One playback graph per file: opening the same file and stream
// again keeps it; another file or stream builds a new one. The preview clock
// runs, stops and seeks it and reads its position and duration (100-ns units).
//
// The AC-3 decoders tried are listed in "AC3.txt" in the program folder (its
// first line, one class identifier in braces); without a usable line the
// default decoder is used.
//
// Codes: 0; 501 the graph cannot be created; 502 it cannot be built for the
// file; 503 it refuses to run; 508 it cannot tell a position or duration.
//
// Thread-safe: the preview clock calls from the interface thread and from its
// timer thread; m_lock guards every field.

#include "platform/mfc/CString.h"
#include "platform/mfc/WinTypes.h"

#include <mutex>
#include <vector>

class CAssetToken;
struct IBaseFilter;
struct IGraphBuilder;
struct IMediaControl;
struct IMediaSeeking;
struct IPin;
struct GUID;

class CDShowAudioGraph {
public:
    /// The decoder list from "AC3.txt"; no graph yet.
    CDShowAudioGraph();
    /// Close, then ends the object model on this object's thread when it started it.
    virtual ~CDShowAudioGraph();
    CDShowAudioGraph(const CDShowAudioGraph&) = delete;
    CDShowAudioGraph& operator=(const CDShowAudioGraph&) = delete;

    /// Makes the graph play the file of `token`; 0, the asset manager's code, 501 or 502.
    int Open(const CAssetToken& token, int stream);
    /// Stops, forgets the file and releases the graph.
    void Close();
    /// 0 (also without a graph) or 503.
    int Run();
    /// Stops; failures ignored.
    void Stop();
    /// Moves the current position (absolute, 100-ns units); always 0.
    int Seek(LONGLONG position);
    /// 0 and the position (0 without a graph), or 508.
    int GetPosition(LONGLONG& position);
    /// 0 and the duration (0 without a graph), or 508.
    int GetDuration(LONGLONG& duration);

    /// The class identifiers tried as AC-3 decoders, in order.
    const std::vector<CString>& GetDecoderList() const { return m_decoders; }
    /// The real path the graph was built for; empty when none.
    CString GetFile() const;
    /// How many graphs Open has built so far (a new graph per build).
    int GetBuildCount() const;

private:
    int CreateGraph();
    int BuildGraph(const CString& path);
    // Adds a filter of `clsid`, connects *current to its first input pin and
    // makes its output (the first, or the one named `outputName`) current.
    bool AddFilterAndConnect(const GUID& clsid, IPin*& current, const char16_t* const* outputNames = nullptr);
    bool TryDecoders(IPin*& current);
    void ReleaseGraph();

    mutable std::recursive_mutex m_lock;
    bool m_comStarted = false;
    std::vector<CString> m_decoders;
    CString m_file;
    int m_stream = 0;
    IGraphBuilder* m_graph = nullptr;
    IMediaControl* m_control = nullptr;
    IMediaSeeking* m_seeking = nullptr;
    int m_builds = 0;
};
