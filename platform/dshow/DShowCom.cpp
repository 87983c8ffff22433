/*
 * Provides the COM runtime calls that the playback code uses: per-thread initialisation, creation
 * of objects by class id, and parsing of class ids from text. Creation picks the graph or a filter
 * factory by class id and then asks the new object for the wanted interface. Creation and parsing
 * clear their output before they can fail on other arguments, so a failed call leaves null or an
 * all-zero id behind.
 */
#include "platform/dshow/DShowCom.h"

#include "platform/dshow/DShowFilters.h"
#include "platform/dshow/DShowInterfaces.h"

#include <cstring>

const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
const IID IID_IPin = {0x56A86891, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const IID IID_IEnumPins = {0x56A86892, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const IID IID_IBaseFilter = {0x56A86895, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const IID IID_IFilterGraph = {0x56A8689F, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const IID IID_IGraphBuilder = {0x56A868A9, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const IID IID_IMediaControl = {0x56A868B1, 0x0AD4, 0x11CE, {0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const IID IID_IMediaSeeking = {0x36B73880, 0xC2C8, 0x11CF, {0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C, 0xEF, 0x60}};

const CLSID CLSID_FilterGraph = {0xE436EBB3, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};
const CLSID CLSID_DSoundRender = {0x79376820, 0x07D0, 0x11CF, {0xA2, 0x4D, 0x00, 0x20, 0xAF, 0xD7, 0x97, 0x67}};
const CLSID CLSID_AC3Parser = {0x280A3020, 0x86CF, 0x11D1, {0xAB, 0xE6, 0x00, 0xA0, 0xC9, 0x05, 0xF3, 0x75}};
const CLSID CLSID_WAVEParser = {0xD51BD5A1, 0x7548, 0x11CF, {0xA5, 0x20, 0x00, 0x80, 0xC7, 0x7E, 0xF5, 0x8A}};
const CLSID CLSID_ProgramStreamDemux = {0x2BE4D120, 0x6F2E, 0x4B3A, {0xB0, 0xBD, 0xE8, 0x80, 0x91, 0x72, 0x38, 0xDC}};
const CLSID CLSID_MpegAudioDecoder = {0x2BE4D130, 0x6F2E, 0x4B3A, {0xB0, 0xBD, 0xE8, 0x80, 0x91, 0x72, 0x38, 0xDC}};
const CLSID CLSID_DefaultAc3Decoder = {0xA753A1EC, 0x973E, 0x4718, {0xAF, 0x8E, 0xA3, 0xF5, 0x54, 0xD4, 0x5C, 0x44}};

namespace {

// Successful CoInitialize calls on this thread not yet matched by CoUninitialize. Creation does
// not ask for them: the preview clock may reach a graph from its timer thread.
thread_local int t_initialised = 0;

int HexDigit(WCHAR c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Reads `digits` hex digits at text[at]; false on anything else.
bool ReadHex(LPCOLESTR text, int at, int digits, std::uint32_t& value)
{
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const int d = HexDigit(text[at + i]);
        if (d < 0)
            return false;
        // Each digit shifts the earlier ones up by four bits: "1A" gives 1, then 16 + 10 = 26.
        // Eight digits exactly fill the 32 bits.
        value = value << 4 | static_cast<std::uint32_t>(d);
    }
    return true;
}

} // namespace

HRESULT CoInitialize(void* reserved)
{
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

HRESULT CoInitializeEx(void*, DWORD)
{
    // Only the outermost call answers S_OK. S_FALSE is a success too and must also be matched by a
    // CoUninitialize. The threading model is ignored, so asking for a different one does not fail.
    return t_initialised++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize()
{
    // A surplus call is ignored; a negative count would make the next first initialisation answer
    // S_FALSE.
    if (t_initialised > 0)
        --t_initialised;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD, REFIID iid, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (outer != nullptr)
        return CLASS_E_NOAGGREGATION;
    IUnknown* made = clsid == CLSID_FilterGraph ? tq::dshow::CreateFilterGraph() : tq::dshow::CreateFilter(clsid);
    if (made == nullptr)
        return REGDB_E_CLASSNOTREG;
    // QueryInterface takes the caller's reference and Release drops the one from creation. If the
    // interface is not supported, that Release gives up the only reference and the object goes
    // away.
    const HRESULT hr = made->QueryInterface(iid, object);
    made->Release();
    return hr;
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid)
{
    if (clsid == nullptr)
        return E_INVALIDARG;
    std::memset(clsid, 0, sizeof *clsid);
    if (text == nullptr)
        return CO_E_CLASSSTRING;
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}: 38 characters, nothing after.
    int length = 0;
    // The scan stops at the terminator or after 39 characters, so an overlong text is refused
    // without being read to its end.
    while (length <= 38 && text[length] != 0)
        ++length;
    if (length != 38 || text[0] != u'{' || text[9] != u'-' || text[14] != u'-' || text[19] != u'-' ||
        text[24] != u'-' || text[37] != u'}')
        return CO_E_CLASSSTRING;
    // Parsing fills a local value, so a bad digit near the end cannot leave a half-written id in
    // the output.
    CLSID read{};
    std::uint32_t value = 0;
    if (!ReadHex(text, 1, 8, value))
        return CO_E_CLASSSTRING;
    read.Data1 = value;
    if (!ReadHex(text, 10, 4, value))
        return CO_E_CLASSSTRING;
    read.Data2 = static_cast<std::uint16_t>(value);
    if (!ReadHex(text, 15, 4, value))
        return CO_E_CLASSSTRING;
    read.Data3 = static_cast<std::uint16_t>(value);
    // Offsets of the last eight bytes, two digits each; the step from 22 to 25 skips the dash at
    // 24. These bytes are stored in text order.
    static constexpr int kBytes[8] = {20, 22, 25, 27, 29, 31, 33, 35};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(text, kBytes[i], 2, value))
            return CO_E_CLASSSTRING;
        read.Data4[i] = static_cast<std::uint8_t>(value);
    }
    *clsid = read;
    return S_OK;
}
