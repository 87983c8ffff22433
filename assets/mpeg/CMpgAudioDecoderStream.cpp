// The decoding side of CMpgAudioDecoder, over the platform's MPEG audio decoder.
#include "assets/mpeg/CMpgAudioDecoder.h"

#include "core/files/CStreamSink.h"

#include <cstdlib>
#include <cstring>

void* CMpgAudioDecoder::MpegAllocatorLookup(const char* name)
{
    if (name == nullptr)
        return nullptr;
    if (std::strcmp(name, "malloc") == 0)
        return reinterpret_cast<void*>(&std::malloc);
    if (std::strcmp(name, "free") == 0)
        return reinterpret_cast<void*>(&std::free);
    return nullptr;
}

bool CMpgAudioDecoder::Open()
{
    Close();
    m_decoder = MpegAudioDecoderCreate(&CMpgAudioDecoder::MpegAllocatorLookup, 0, 0);
    if (m_decoder == nullptr)
        return false;
    if (m_decoder->control(m_decoder, 0, MPEGAUDIO_CONTROL_INIT, nullptr, 0) != 0) {
        Close();
        return false;
    }
    return true;
}

void CMpgAudioDecoder::Close()
{
    if (m_decoder != nullptr) {
        m_decoder->finish(m_decoder, 0);
        m_decoder->free(m_decoder);
        m_decoder = nullptr;
    }
    m_state = STATE_NOT_STARTED;
}

int CMpgAudioDecoder::Decode(const BYTE* bytes, int length, CStreamSink* sink)
{
    if (m_decoder == nullptr || sink == nullptr)
        return -1;
    const int whole = length;
    m_output.data = m_outputBytes;
    m_output.size = kOutputSize;
    if (m_state == STATE_NOT_STARTED) {
        if (m_decoder->control(m_decoder, 0, MPEGAUDIO_CONTROL_START, nullptr, 0) != 0)
            return -1;
        m_state = STATE_STARTED;
    }
    if (m_state != STATE_DECODING) {
        if (length <= 0)
            return length;
        const uint32_t used = m_decoder->push(m_decoder, bytes, static_cast<uint32_t>(length));
        if (used == 0)
            return -1;
        int* ready = nullptr;
        if (m_decoder->control(m_decoder, 0, MPEGAUDIO_CONTROL_GET_READY, &ready, sizeof ready) != 0 ||
            ready == nullptr)
            return -1;
        if (used >= static_cast<uint32_t>(length) && *ready == 0)
            return length; // still gathering the first frame
        m_state = STATE_DECODING;
        m_output.size = kOutputSize;
        if (m_decoder->control(m_decoder, 0, MPEGAUDIO_CONTROL_BEGIN_OUTPUT, nullptr, 0) != 0 ||
            m_decoder->control(m_decoder, 0, MPEGAUDIO_CONTROL_SET_OUTPUT, &m_output, sizeof m_output) != 0)
            return -1;
        bytes += used;
        length -= static_cast<int>(used);
    }
    while (length > 0) {
        const uint32_t used = m_decoder->push(m_decoder, bytes, static_cast<uint32_t>(length));
        if (m_output.size > 0 && !sink->Write(m_outputBytes, m_output.size))
            return -1;
        if (used == 0)
            return -1;
        bytes += used;
        length -= static_cast<int>(used);
    }
    return whole;
}
