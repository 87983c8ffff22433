/*
 * Checks class creation, pin connection, seeking and position keeping of the audio filter graph.
 * Most tests build a chain by hand with Graph, from a file source through a parser or
 * demultiplexer and, for coded audio, a decoder to the renderer, then run it and compare
 * positions. Positions and durations are in 100 ns units, so 10000000 is one second, while the
 * manual clock advances in nanoseconds. Where the clock is replaced, its scope is declared before
 * the graph so that the clock outlives it. The media files are made on first use and shared
 * between tests.
 */
#include "platform/dshow/DShowClock.h"
#include "platform/dshow/DShowInterfaces.h"

#include "DShowMedia.h"
#include "DShowTestGraph.h"

#include <gtest/gtest.h>

#include <QString>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace dshowtest;


// The accepted form is exactly 38 characters: braces around hex groups of 8, 4, 4, 4 and 12
// digits, in either case.
TEST(DShowComTest, ClassIdentifiersReadOnlyInRegistryForm)
{
    struct Row {
        const char* name;
        const char16_t* text;
        HRESULT result;
    };
    // Most bad rows break one rule at a time. "text after" begins with a valid identifier, and
    // "dash moved" keeps the full length, so neither a prefix match nor a length check is enough
    // to refuse them.
    const Row rows[] = {
        {"upper case", u"{A753A1EC-973E-4718-AF8E-A3F554D45C44}", S_OK},
        {"lower case", u"{a753a1ec-973e-4718-af8e-a3f554d45c44}", S_OK},
        {"no braces", u"A753A1EC-973E-4718-AF8E-A3F554D45C44", CO_E_CLASSSTRING},
        {"text after", u"{A753A1EC-973E-4718-AF8E-A3F554D45C44} x", CO_E_CLASSSTRING},
        {"not hex", u"{A753A1EG-973E-4718-AF8E-A3F554D45C44}", CO_E_CLASSSTRING},
        {"dash moved", u"{A753A1EC9-73E-4718-AF8E-A3F554D45C44}", CO_E_CLASSSTRING},
        {"empty", u"", CO_E_CLASSSTRING},
        {"a name", u"AC3 Filter", CO_E_CLASSSTRING},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CLSID clsid;
        EXPECT_EQ(CLSIDFromString(row.text, &clsid), row.result);
        // The output is compared only after success; both accepted spellings must give the same
        // identifier.
        if (row.result == S_OK) {
            EXPECT_TRUE(IsEqualGUID(clsid, CLSID_DefaultAc3Decoder));
        }
    }
}

TEST(DShowComTest, OnlyTheLayersClassesAreCreated)
{
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    // A repeated call on the same thread answers S_FALSE but still counts, which is why two
    // CoUninitialize calls close the test.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    for (const CLSID* clsid : {&CLSID_DSoundRender, &CLSID_AC3Parser, &CLSID_WAVEParser, &CLSID_ProgramStreamDemux,
                               &CLSID_MpegAudioDecoder, &CLSID_DefaultAc3Decoder}) {
        IBaseFilter* filter = Create<IBaseFilter>(*clsid, IID_IBaseFilter);
        ASSERT_NE(filter, nullptr);
        filter->Release();
    }
    // The text is well formed, so it converts; only the creation below may fail, because no such
    // class is registered.
    CLSID unknown;
    ASSERT_EQ(CLSIDFromString(u"{00000000-1111-2222-3333-444444444444}", &unknown), S_OK);
    // Starting from a non-null value shows that the failed call itself clears the output pointer.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
    // A filter is no graph.
    EXPECT_EQ(CoCreateInstance(CLSID_WAVEParser, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder, &object),
              E_NOINTERFACE);
    CoUninitialize();
    CoUninitialize();
}

TEST(DShowGraphTest, ConnectDirectJoinsOnlyPinsThatTakeWhatIsCarried)
{
    const std::string wave = dshowtest::Wave3s();
    ASSERT_FALSE(wave.empty());
    Graph graph(wave);
    ASSERT_NE(graph.source, nullptr);
    // These three are in the graph but unconnected, so the refusals below are about the media type
    // and not about membership.
    IBaseFilter* ac3Parser = graph.Add(CLSID_AC3Parser);
    IBaseFilter* demux = graph.Add(CLSID_ProgramStreamDemux);
    IBaseFilter* renderer = graph.Add(CLSID_DSoundRender);
    EXPECT_EQ(graph.Connect(graph.source, ac3Parser), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_EQ(graph.Connect(graph.source, demux), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_EQ(graph.Connect(graph.source, renderer), VFW_E_TYPE_NOT_ACCEPTED); // file bytes are no samples
    // Nothing to play yet.
    LONGLONG duration = 0;
    EXPECT_TRUE(FAILED(graph.seeking->GetDuration(&duration)));
    EXPECT_TRUE(FAILED(graph.control->Run()));

    IBaseFilter* parser = graph.Add(CLSID_WAVEParser);
    ASSERT_EQ(graph.Connect(graph.source, parser), S_OK);
    // Both pins are taken by the connection just made, so repeating it must be refused even though
    // the types fit.
    EXPECT_EQ(graph.Connect(graph.source, parser), VFW_E_ALREADY_CONNECTED);
    EXPECT_EQ(graph.Connect(parser, renderer), S_OK);
    EXPECT_EQ(graph.seeking->GetDuration(&duration), S_OK);
    EXPECT_EQ(duration, 30000000); // 3 s

    // A filter outside the graph is refused; removing one breaks its connections.
    IBaseFilter* outside = Create<IBaseFilter>(CLSID_DSoundRender, IID_IBaseFilter);
    // The parser's output is already joined to the renderer, yet the expected answer is about
    // membership, so that check has to come first.
    EXPECT_EQ(graph.Connect(parser, outside), VFW_E_NOT_IN_GRAPH);
    EXPECT_EQ(graph.graph->RemoveFilter(renderer), S_OK);
    // The graph helper still holds its own reference to the renderer, so the pointer stays valid
    // for this second removal.
    EXPECT_EQ(graph.graph->RemoveFilter(renderer), VFW_E_NOT_IN_GRAPH);
    // This filter came straight from Create and is not in the helper's list, so the test releases
    // it itself.
    outside->Release();
    // With the renderer gone the chain is broken, and the duration that was readable above must
    // fail again.
    EXPECT_TRUE(FAILED(graph.seeking->GetDuration(&duration)));

    // A missing file has no source.
    IBaseFilter* none = nullptr;
    EXPECT_TRUE(FAILED(graph.graph->AddSourceFilter(u"/nonexistent/file.wav", nullptr, &none)));
    EXPECT_EQ(none, nullptr);
}

TEST(DShowGraphTest, DemultiplexerNamesItsAudioPinAfterTheFirstAudioCoding)
{
    struct Row {
        const char* name;
        std::string file;
        std::vector<std::u16string> outputs;
        CLSID decoder;
    };
    // The files are made while this array is built, so the first run waits for all four before any
    // row is checked.
    const Row rows[] = {
        {"MP2 in a VOB", dshowtest::VobWith("mp2"), {u"Video", u"Audio"}, CLSID_MpegAudioDecoder},
        {"AC-3 in a VOB", dshowtest::VobWith("ac3"), {u"Video", u"AC3"}, CLSID_DefaultAc3Decoder},
        {"LPCM in a VOB", dshowtest::VobWith("pcm_dvd"), {u"Video", u"LPCM"}, CLSID_DefaultAc3Decoder},
        {"MPEG audio file", dshowtest::Mp2File(), {u"Audio"}, CLSID_MpegAudioDecoder},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // An empty path means ffmpeg failed; the assertion ends the whole test, not just this row.
        ASSERT_FALSE(row.file.empty());
        Graph graph(row.file);
        IBaseFilter* demux = graph.Add(CLSID_ProgramStreamDemux);
        ASSERT_EQ(graph.Connect(graph.source, demux), S_OK);
        EXPECT_EQ(OutputNames(demux), row.outputs);
        // Relies on each row listing its audio pin last. The plain MPEG audio file has no video
        // pin, so there it is also the first.
        const std::u16string audioPin = row.outputs.back();
        IBaseFilter* renderer = graph.Add(CLSID_DSoundRender);
        // The renderer refuses every demultiplexer output tried here, LPCM included, so a decoder
        // has to stand between them.
        EXPECT_EQ(graph.Connect(demux, renderer, audioPin.c_str()), VFW_E_TYPE_NOT_ACCEPTED);
        // The other decoder refuses the stream.
        const CLSID& other = IsEqualGUID(row.decoder, CLSID_MpegAudioDecoder) ? CLSID_DefaultAc3Decoder
                                                                              : CLSID_MpegAudioDecoder;
        // A refused connection must leave the pin free, otherwise the correct decoder could not
        // connect to the same pin just below.
        EXPECT_EQ(graph.Connect(demux, graph.Add(other), audioPin.c_str()), VFW_E_TYPE_NOT_ACCEPTED);
        IBaseFilter* decoder = graph.Add(row.decoder);
        ASSERT_EQ(graph.Connect(demux, decoder, audioPin.c_str()), S_OK);
        ASSERT_EQ(graph.Connect(decoder, renderer), S_OK);
        LONGLONG duration = 0;
        EXPECT_EQ(graph.seeking->GetDuration(&duration), S_OK);
        // Coded audio is stored in whole frames, so its length need not be exactly 2 s; 0.1 s
        // either way is allowed.
        EXPECT_NEAR(static_cast<double>(duration), 2e7, 0.1e7);
    }
}

TEST(DShowGraphTest, ManualClockMovesThePosition)
{
    // Must precede the graph: locals are destroyed in reverse order, so the graph goes before the
    // clock it may still read.
    ManualClockScope scope;
    Graph graph(dshowtest::Wave3s());
    graph.PlayWave();
    EXPECT_EQ(graph.Position(), 0);
    ASSERT_EQ(graph.control->Run(), S_OK);
    // With the manual clock in place no sound device is used.
    EXPECT_EQ(DShowGetLastOutputKind(), DShowOutputKind::Null);
    scope.clock.Advance(500 * kMs);
    // 500 ms is 500000000 ns, or 5000000 units of 100 ns.
    EXPECT_EQ(graph.Position(), 5000000);
    // Stop holds the position; time passing changes nothing.
    ASSERT_EQ(graph.control->Stop(), S_OK);
    scope.clock.Advance(700 * kMs);
    EXPECT_EQ(graph.Position(), 5000000);
    // Seeking while stopped reads back; running goes on from there.
    graph.Seek(20000000);
    EXPECT_EQ(graph.Position(), 20000000);
    ASSERT_EQ(graph.control->Run(), S_OK);
    scope.clock.Advance(250 * kMs);
    // The 20000000 sought plus 250 ms, which is 2500000 units. The 700 ms that passed while
    // stopped does not count.
    EXPECT_EQ(graph.Position(), 22500000);
    // Seeking while running restarts there.
    graph.Seek(10000000);
    EXPECT_EQ(graph.Position(), 10000000);
    scope.clock.Advance(1000 * kMs);
    // One second after the seek to 10000000; the time run before the seek is dropped.
    EXPECT_EQ(graph.Position(), 20000000);
    // The end: the position rests at the duration.
    scope.clock.Advance(1500 * kMs);
    // The unclamped sum would be 35000000, half a second past the end of the file.
    EXPECT_EQ(graph.Position(), 30000000);
    scope.clock.Advance(5000 * kMs);
    EXPECT_EQ(graph.Position(), 30000000);
    // A seek decodes from its target on: 0.5 s before the end, 499 ms later the
    // samples are not used up yet (22005 of 22050 frames), 1 ms later they are.
    graph.Seek(25000000);
    scope.clock.Advance(499 * kMs);
    // 499 ms at 44100 Hz is 22005.9 frames, cut to 22005. Turned back into units that is 4989795,
    // so the position is 29989795 and not 29990000: it moves in whole frames.
    EXPECT_EQ(graph.Position(), 25000000 + 22005LL * 10000000 / 44100);
    scope.clock.Advance(1 * kMs);
    EXPECT_EQ(graph.Position(), 30000000);
    graph.control->Stop();
}

TEST(DShowGraphTest, EveryChainPlaysToItsEndOnTheManualClock)
{
    ManualClockScope scope;
    struct Row {
        const char* name;
        std::string file;
        // The filters between source and renderer, in order; the renderer is added after the loop.
        std::vector<CLSID> chain;
        const char16_t* demuxPin;
    };
    const Row rows[] = {
        {"AC-3 file", dshowtest::Ac3File(), {CLSID_AC3Parser, CLSID_DefaultAc3Decoder}, nullptr},
        {"MP2 VOB", dshowtest::VobWith("mp2"), {CLSID_ProgramStreamDemux, CLSID_MpegAudioDecoder}, u"Audio"},
        {"LPCM VOB", dshowtest::VobWith("pcm_dvd"), {CLSID_ProgramStreamDemux, CLSID_DefaultAc3Decoder}, u"LPCM"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Graph graph(row.file);
        IBaseFilter* current = graph.source;
        const char16_t* pinName = nullptr; // the demultiplexer's audio pin, by name
        for (const CLSID& clsid : row.chain) {
            IBaseFilter* next = graph.Add(clsid);
            ASSERT_EQ(graph.Connect(current, next, pinName), S_OK);
            // The name applies to the next connection, the one leaving the filter just added. For
            // the LPCM row the demultiplexer is joined by first pin and the decoder then through
            // "LPCM"; without the name the first output, "Video", would be tried.
            pinName = IsEqualGUID(clsid, CLSID_ProgramStreamDemux) ? row.demuxPin : nullptr;
            current = next;
        }
        ASSERT_EQ(graph.Connect(current, graph.Add(CLSID_DSoundRender)), S_OK);
        LONGLONG duration = 0;
        ASSERT_EQ(graph.seeking->GetDuration(&duration), S_OK);
        ASSERT_EQ(graph.control->Run(), S_OK);
        scope.clock.Advance(1000 * kMs);
        // The clock is not reset between rows, so this also shows that the position counts from
        // Run and not from the clock's zero.
        EXPECT_EQ(graph.Position(), 10000000);
        scope.clock.Advance(2000 * kMs);
        // Three seconds have passed for about two seconds of audio. The comparison uses the
        // reported duration because coded files need not last exactly 2 s.
        EXPECT_EQ(graph.Position(), duration);
        graph.control->Stop();
    }
}

TEST(DShowGraphTest, RealClockKeepsTime)
{
    Graph graph(dshowtest::Wave3s());
    graph.PlayWave();
    // Taken before Run, and the end time after the position is read, so the measured span encloses
    // the playing time.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(graph.control->Run(), S_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    const LONGLONG position = graph.Position();
    // Seconds times 1e7 gives the 100 ns units of the position. At 600 ms the 10 percent tolerance
    // is about 60 ms.
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() * 1e7;
    graph.control->Stop();
    EXPECT_NEAR(static_cast<double>(position), elapsed, elapsed * 0.1);
}

TEST(DShowGraphTest, DamagedFilesEndWithoutHanging)
{
    ManualClockScope scope;
    const std::string wave = dshowtest::Wave3s();
    // The damage is done to a copy, since other tests reuse the cached 3 s file.
    const std::string cut = (dshowtest::MediaFolder() / "cut.wav").string();
    std::filesystem::copy_file(wave, cut, std::filesystem::copy_options::overwrite_existing);
    // One second is 44100 frames of 4 bytes, two 16-bit channels, so 176400 bytes are kept after
    // the first 44.
    std::filesystem::resize_file(cut, 44 + 44100 * 4); // one second of the three the header promises
    Graph graph(cut);
    graph.PlayWave();
    ASSERT_EQ(graph.control->Run(), S_OK);
    // Five seconds exceeds both the real and the promised length, so the end is reached whichever
    // one the graph goes by.
    scope.clock.Advance(5000 * kMs);
    LONGLONG duration = 0;
    graph.seeking->GetDuration(&duration);
    // The test does not settle which length is reported, only that playback comes to rest there.
    EXPECT_EQ(graph.Position(), duration);
    graph.control->Stop();
}

} // namespace
