// Builds an audio preview graph over a fuzzed file the way the audio graph
// does (AC-3 parser and decoder, WAVE parser, demultiplexer and MPEG audio
// decoder, renderer), then runs, seeks, stops and reads positions on the
// manual clock with steps taken from the input.
#include "fuzz/FuzzScratch.h"
#include "platform/dshow/DShowClock.h"
#include "platform/dshow/DShowInterfaces.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <unistd.h>

namespace {


// Adds a filter and joins `current` to it; on success `current` becomes its output.
bool Try(IGraphBuilder* graph, REFCLSID clsid, IPin*& current, const char16_t* name = nullptr)
{
    IBaseFilter* filter = nullptr;
    // A filter that cannot be created leaves both the graph and `current` untouched, so the caller
    // can go on to another candidate.
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                reinterpret_cast<void**>(&filter))))
        return false;
    graph->AddFilter(filter, nullptr);
    IPin* input = DShowFirstPin(filter, PINDIR_INPUT);
    IPin* output = nullptr;
    bool ok = input != nullptr && SUCCEEDED(graph->ConnectDirect(current, input, nullptr));
    if (ok) {
        if (name != nullptr)
            filter->FindPin(name, &output);
        else
            output = DShowFirstPin(filter, PINDIR_OUTPUT);
        ok = output != nullptr;
    }
    if (input != nullptr)
        input->Release();
    if (ok) {
        // The reference moves along with the pin: the old one is given up and the output's is
        // taken over, so the caller has one pin to release at the end.
        current->Release();
        current = output;
    } else {
        // The failed candidate leaves the graph and `current` stays where it was, ready for the
        // next attempt.
        graph->RemoveFilter(filter);
    }
    filter->Release();
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t kHead = 8;
    // Byte 0 picks the extension, bytes 1 to 7 are the steps, and the rest is the file, which is
    // empty when size is exactly 8.
    if (size < kHead || size > (1u << 20))
        return 0;
    static const char* const kExtensions[4] = {".wav", ".ac3", ".mp2", ".vob"};
    const std::string path = fuzzscratch::File("fuzz_dshow_graph", std::string("input") + kExtensions[data[0] % 4], true);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return 0;
    std::fwrite(data + kHead, 1, size - kHead, out);
    std::fclose(out);

    // Static, so the address handed to DShowSetClock stays valid after this function returns.
    static CDShowManualClock clock;
    DShowSetClock(&clock);
    IGraphBuilder* graph = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                reinterpret_cast<void**>(&graph))))
        return 0;
    IMediaControl* control = nullptr;
    IMediaSeeking* seeking = nullptr;
    graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&control));
    graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking));
    // Widens byte by byte, which suits an ASCII path.
    const std::u16string wide(path.begin(), path.end());
    IBaseFilter* source = nullptr;
    IPin* current = nullptr;
    if (SUCCEEDED(graph->AddSourceFilter(wide.c_str(), u"Source", &source))) {
        current = DShowFirstPin(source, PINDIR_OUTPUT);
        source->Release();
    }
    if (current != nullptr) {
        // If the parser joins but the decoder does not, `current` stays at the parser's output and
        // the attempts below continue from there.
        bool done = Try(graph, CLSID_AC3Parser, current) && Try(graph, CLSID_DefaultAc3Decoder, current);
        if (!done)
            done = Try(graph, CLSID_WAVEParser, current);
        // Tries the output pins by name, with a new demultiplexer for each, and stops at the first
        // that joins. It is accepted if neither decoder then joins.
        if (!done && (Try(graph, CLSID_ProgramStreamDemux, current, u"Audio") ||
                      Try(graph, CLSID_ProgramStreamDemux, current, u"LPCM") ||
                      Try(graph, CLSID_ProgramStreamDemux, current, u"AC3")))
            if (!Try(graph, CLSID_MpegAudioDecoder, current))
                Try(graph, CLSID_DefaultAc3Decoder, current);
        Try(graph, CLSID_DSoundRender, current);
        current->Release();
        LONGLONG value = 0;
        control->Run();
        for (std::size_t i = 1; i < kHead; ++i) {
            // The remainder picks the action and the whole byte its size: 5 seeks to 5000000,
            // which is 0.5 s in units of 100 ns. The casts matter for the clock, as 252 * 20000000
            // does not fit in 32 bits.
            switch (data[i] % 4) {
            case 0: clock.Advance(static_cast<LONGLONG>(data[i]) * 20000000); break; // up to 5 s
            case 1: value = static_cast<LONGLONG>(data[i]) * 1000000; seeking->SetPositions(&value, AM_SEEKING_AbsolutePositioning, nullptr, 0); break;
            case 2: control->Stop(); break;
            default: control->Run(); break;
            }
            // Asked after every step, so positions are read both running and stopped. The answers
            // are not used; a seek sets `value` anew.
            seeking->GetCurrentPosition(&value);
            seeking->GetDuration(&value);
        }
        control->Stop();
    }
    seeking->Release();
    control->Release();
    graph->Release();
    return 0;
}
