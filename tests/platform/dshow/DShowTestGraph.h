/*
 * Builds and owns a filter graph for the tests and lets them move its time by hand. Graph creates
 * the graph and its file source, Add puts filters in, Connect joins two of them, and control and
 * seeking then run the result and read it. Graph keeps a reference to each filter it adds, so
 * tests use the returned pointers without releasing them. A ManualClockScope has to be created
 * before the Graph that runs on it.
 */
#pragma once
// Graphs built by hand for the preview layer tests, and a manual clock for one test.

#include "platform/dshow/DShowClock.h"
#include "platform/dshow/DShowInterfaces.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>
#include <vector>

namespace dshowtest {

// Reads the text as UTF-8 and gives UTF-16, the form the graph's calls take.
inline std::u16string Wide(const std::string& text)
{
    return QString::fromStdString(text).toStdU16String();
}

// iid must name the interface T, because the cast from void* checks nothing. The caller owns the
// returned reference; a failed creation is recorded.
template <class T>
T* Create(REFCLSID clsid, REFIID iid)
{
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, &object), S_OK);
    return static_cast<T*>(object);
}


inline std::vector<std::u16string> OutputNames(IBaseFilter* filter)
{
    std::vector<std::u16string> names;
    IEnumPins* pins = nullptr;
    filter->EnumPins(&pins);
    IPin* pin = nullptr;
    // Next answers something other than S_OK once no pin is left, which ends the loop. Names keep
    // the order of enumeration.
    while (pins->Next(1, &pin, nullptr) == S_OK) {
        PIN_INFO info;
        pin->QueryPinInfo(&info);
        // QueryPinInfo adds a reference to the owning filter, which would leak if it were not
        // given back here.
        info.pFilter->Release();
        if (info.dir == PINDIR_OUTPUT)
            names.emplace_back(info.achName);
        pin->Release();
    }
    pins->Release();
    return names;
}

// A graph with a file source, as the tests build it by hand.
class Graph {
public:
    explicit Graph(const std::string& file)
    {
        graph = Create<IGraphBuilder>(CLSID_FilterGraph, IID_IGraphBuilder);
        graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
        graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
        const std::u16string path = Wide(file);
        EXPECT_EQ(graph->AddSourceFilter(path.c_str(), u"Source", &source), S_OK);
    }
    ~Graph()
    {
        // Filters are let go first and the graph itself last, after the two interfaces queried
        // from it.
        for (IBaseFilter* filter : added)
            filter->Release();
        SafeRelease(source);
        SafeRelease(seeking);
        SafeRelease(control);
        SafeRelease(graph);
    }
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    IBaseFilter* Add(REFCLSID clsid)
    {
        IBaseFilter* filter = Create<IBaseFilter>(clsid, IID_IBaseFilter);
        EXPECT_EQ(graph->AddFilter(filter, nullptr), S_OK);
        // Keeps the creation reference, so the filter stays alive even after the graph removes it.
        added.push_back(filter);
        return filter;
    }
    HRESULT Connect(IBaseFilter* from, IBaseFilter* to, const char16_t* outputName = nullptr)
    {
        IPin* out = nullptr;
        if (outputName != nullptr)
            from->FindPin(outputName, &out);
        else
            out = DShowFirstPin(from, PINDIR_OUTPUT);
        IPin* in = DShowFirstPin(to, PINDIR_INPUT);
        // A missing pin gives E_FAIL, which stays distinct from the VFW codes that tests expect
        // for a refused connection.
        const HRESULT hr = (out && in) ? graph->ConnectDirect(out, in, nullptr) : E_FAIL;
        SafeRelease(out);
        SafeRelease(in);
        return hr;
    }
    // Source -> WAVE parser -> renderer.
    void PlayWave()
    {
        // A failed assertion in here returns from PlayWave only; the calling test continues.
        IBaseFilter* parser = Add(CLSID_WAVEParser);
        ASSERT_EQ(Connect(source, parser), S_OK);
        ASSERT_EQ(Connect(parser, Add(CLSID_DSoundRender)), S_OK);
    }
    LONGLONG Position()
    {
        // Starts at -1 so that a failed call can't pass for position 0.
        LONGLONG position = -1;
        EXPECT_EQ(seeking->GetCurrentPosition(&position), S_OK);
        return position;
    }
    void Seek(LONGLONG position)
    {
        EXPECT_EQ(seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning),
                  S_OK);
    }

    IGraphBuilder* graph = nullptr;
    IMediaControl* control = nullptr;
    IMediaSeeking* seeking = nullptr;
    IBaseFilter* source = nullptr;
    std::vector<IBaseFilter*> added;
};

// Replaces the clock for one test.
class ManualClockScope {
public:
    // The member is constructed before this body runs and destroyed after the destructor's body,
    // so the registered pointer is valid throughout.
    ManualClockScope() { DShowSetClock(&clock); }
    ~ManualClockScope() { DShowSetClock(nullptr); }
    ManualClockScope(const ManualClockScope&) = delete;
    ManualClockScope& operator=(const ManualClockScope&) = delete;
    CDShowManualClock clock;
};

// One millisecond for the clock; the same span is 10000 units in a graph position.
constexpr LONGLONG kMs = 1000000; // nanoseconds

} // namespace dshowtest
