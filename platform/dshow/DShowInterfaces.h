#pragma once
// The filter-graph interfaces of the audio preview layer and the class
// identifiers of its filters.
//
// A graph holds filters; filters have named input and output pins; an output
// pin carries one kind of data (a file's bytes, MPEG audio, AC-3, DVD linear
// PCM, little-endian PCM...). ConnectDirect joins two pins only when the
// downstream filter takes what the upstream pin carries, and inserts nothing
// in between, so the order in which filters are tried decides what plays.
//
// What plays: once the audio renderer's input is connected through a chain
// that starts at a file source, Run decodes the first audio stream of that
// file and plays it (see DShowPlayback.h for the output and the clock).
// Times are in 100-ns units.

#include "platform/dshow/DShowCom.h"

using REFERENCE_TIME = LONGLONG;
using OAFilterState = LONG;

enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };

struct IBaseFilter;

constexpr int MAX_PIN_NAME = 128;

struct PIN_INFO {
    IBaseFilter* pFilter; // AddRef'ed: the caller releases it
    PIN_DIRECTION dir;
    WCHAR achName[MAX_PIN_NAME];
};

/// The media type of a connection. This layer decides types itself; callers
/// pass null.
struct AM_MEDIA_TYPE {
    GUID majortype;
    GUID subtype;
};

// Filter states of IMediaControl::GetState.
constexpr OAFilterState State_Stopped = 0;
constexpr OAFilterState State_Paused = 1;
constexpr OAFilterState State_Running = 2;

// Seeking flags of IMediaSeeking::SetPositions.
constexpr DWORD AM_SEEKING_NoPositioning = 0;
constexpr DWORD AM_SEEKING_AbsolutePositioning = 1;

// Filter-graph results.
constexpr HRESULT VFW_E_INVALIDMEDIATYPE = static_cast<HRESULT>(0x80040200u);
constexpr HRESULT VFW_E_ALREADY_CONNECTED = static_cast<HRESULT>(0x80040204u);
constexpr HRESULT VFW_E_NOT_CONNECTED = static_cast<HRESULT>(0x80040209u);
constexpr HRESULT VFW_E_CANNOT_CONNECT = static_cast<HRESULT>(0x80040217u);
constexpr HRESULT VFW_E_TYPE_NOT_ACCEPTED = static_cast<HRESULT>(0x8004022Au);
constexpr HRESULT VFW_E_NOT_IN_GRAPH = static_cast<HRESULT>(0x8004025Fu);
constexpr HRESULT VFW_E_CANNOT_LOAD_SOURCE_FILTER = static_cast<HRESULT>(0x80040241u);
constexpr HRESULT VFW_E_UNKNOWN_FILE_TYPE = static_cast<HRESULT>(0x80040240u);
constexpr HRESULT VFW_E_NOT_FOUND = static_cast<HRESULT>(0x80040216u);

struct IPin : IUnknown {
    virtual HRESULT QueryDirection(PIN_DIRECTION* direction) = 0;
    virtual HRESULT QueryPinInfo(PIN_INFO* info) = 0;
    /// The connected pin, AddRef'ed; VFW_E_NOT_CONNECTED when there is none.
    virtual HRESULT ConnectedTo(IPin** pin) = 0;

protected:
    ~IPin() = default;
};

struct IEnumPins : IUnknown {
    /// Up to `count` pins, each AddRef'ed; S_FALSE when fewer were left.
    virtual HRESULT Next(ULONG count, IPin** pins, ULONG* fetched) = 0;
    virtual HRESULT Reset() = 0;

protected:
    ~IEnumPins() = default;
};

struct IBaseFilter : IUnknown {
    /// The pins in their order: inputs first, then outputs. Output pins of a
    /// parser or demultiplexer appear once its input is connected.
    virtual HRESULT EnumPins(IEnumPins** pins) = 0;
    /// The pin of that exact name; VFW_E_NOT_FOUND when there is none.
    virtual HRESULT FindPin(LPCWSTR name, IPin** pin) = 0;

protected:
    ~IBaseFilter() = default;
};

struct IFilterGraph : IUnknown {
    virtual HRESULT AddFilter(IBaseFilter* filter, LPCWSTR name) = 0;
    /// Disconnects the filter's pins and drops it from the graph.
    virtual HRESULT RemoveFilter(IBaseFilter* filter) = 0;
    /// Joins an output pin to an input pin without any filter in between.
    virtual HRESULT ConnectDirect(IPin* output, IPin* input, const AM_MEDIA_TYPE* type) = 0;
    /// Breaks the connection of one pin (call it for both ends).
    virtual HRESULT Disconnect(IPin* pin) = 0;

protected:
    ~IFilterGraph() = default;
};

struct IGraphBuilder : IFilterGraph {
    /// Adds the file source for a file; the filter comes AddRef'ed.
    virtual HRESULT AddSourceFilter(LPCWSTR file, LPCWSTR name, IBaseFilter** filter) = 0;

protected:
    ~IGraphBuilder() = default;
};

struct IMediaControl : IUnknown {
    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT GetState(LONG timeout_ms, OAFilterState* state) = 0;

protected:
    ~IMediaControl() = default;
};

struct IMediaSeeking : IUnknown {
    virtual HRESULT GetDuration(LONGLONG* duration) = 0;
    virtual HRESULT GetCurrentPosition(LONGLONG* position) = 0;
    virtual HRESULT GetStopPosition(LONGLONG* stop) = 0;
    virtual HRESULT SetPositions(LONGLONG* current, DWORD currentFlags, LONGLONG* stop, DWORD stopFlags) = 0;

protected:
    ~IMediaSeeking() = default;
};

/// The filter's first pin of a direction, AddRef'ed; null when it has none.
IPin* DShowFirstPin(IBaseFilter* filter, PIN_DIRECTION direction);

extern const IID IID_IPin;
extern const IID IID_IEnumPins;
extern const IID IID_IBaseFilter;
extern const IID IID_IFilterGraph;
extern const IID IID_IGraphBuilder;
extern const IID IID_IMediaControl;
extern const IID IID_IMediaSeeking;

// The classes this layer creates.
extern const CLSID CLSID_FilterGraph;
extern const CLSID CLSID_DSoundRender;         // audio renderer: takes PCM
extern const CLSID CLSID_AC3Parser;            // AC-3 file bytes -> AC-3
extern const CLSID CLSID_WAVEParser;           // WAVE file bytes -> its samples
extern const CLSID CLSID_ProgramStreamDemux;   // program/system stream or MPEG audio file -> first audio stream
extern const CLSID CLSID_MpegAudioDecoder;     // MPEG audio -> PCM
extern const CLSID CLSID_DefaultAc3Decoder;    // AC-3 or DVD linear PCM -> PCM
