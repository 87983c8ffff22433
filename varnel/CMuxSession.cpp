#include "varnel/CMuxSession.h"

#include "varnel/BufferedFileSink.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelMpeg.h"
#include "varnel/VarnelMpegCalls.h"

#include <algorithm>

CMuxSession::CMuxSession()
{
    VarnelClearLastMessage();
}

void CMuxSession::SetVideo(const char* path, bool still)
{
    m_video = path != nullptr ? path : "";
    m_still = still;
}

bool CMuxSession::AddAudio(const char* path, int type)
{
    // Only the five codings have stream ids; anything else would reuse the
    // ids of the stream before it and put two streams under one id.
    if (type < AUDIO_UNSPECIFIED || type > AUDIO_DTS || m_audioCount >= MAX_STREAMS)
        return false;
    m_audioType[m_audioCount] = type;
    m_audio[m_audioCount] = path != nullptr ? path : "";
    ++m_audioCount;
    return true;
}

bool CMuxSession::AddSubpicture(const char* path, bool timed)
{
    if (m_subpictureCount >= MAX_STREAMS)
        return false;
    m_timed[m_subpictureCount] = timed;
    m_subpictures[m_subpictureCount] = path != nullptr ? path : "";
    ++m_subpictureCount;
    return true;
}

int CMuxSession::OpenAudioEncoder(const char* path, bool stereo, int /*unused*/)
{
    if (path == nullptr)
        return VARNEL_NULL_PTR;
    const VarnelMpegCalls& library = VarnelMpegLibrary();
    AudioEncoderSettings settings;
    library.audioDefaults(&settings, kAudioEncoderProfileDvd);
    if (!stereo)
        settings.mode = 3;
    m_encoder = library.audioCreate(VarnelGetCallback, &settings, 0, -1, 48000);
    if (m_encoder == nullptr) {
        CloseAudioEncoder();
        return VARNEL_OUT_OF_MEMORY;
    }
    m_output = BufferedFileSink::Create(path, 4096, nullptr);
    if (m_output == nullptr) {
        CloseAudioEncoder();
        return VARNEL_OUT_OF_MEMORY;
    }
    if (library.audioAttach(m_encoder, m_output) != 0) {
        CloseAudioEncoder();
        return VARNEL_MUX_ERROR;
    }
    return VARNEL_OK;
}

int CMuxSession::EncodeAudio(const void* data, int count)
{
    if (m_encoder == nullptr || m_output == nullptr)
        return VARNEL_ENC_AUDIO_NOINIT;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    for (int done = 0; done < count;) {
        const int block = std::min(count - done, kAudioEncoderMaxBlock);
        if (VarnelMpegLibrary().audioEncode(m_encoder, bytes + done, block) != 0) {
            CloseAudioEncoder();
            return VARNEL_OUT_OF_MEMORY;
        }
        done += block;
    }
    return VARNEL_OK;
}

int CMuxSession::CloseAudioEncoder()
{
    const VarnelMpegCalls& library = VarnelMpegLibrary();
    int status = VARNEL_OK;
    if (m_encoder != nullptr) {
        // With no file to write to there is nothing to finish.
        if (m_output != nullptr && library.audioFinish(m_encoder, 0) != 0)
            status = VARNEL_WRITE_FILE_FAILURE;
        library.audioFree(m_encoder);
        m_encoder = nullptr;
    }
    if (m_output != nullptr) {
        if (BufferedFileSink::Close(m_output, 0) != VARNEL_OK)
            status = VARNEL_WRITE_FILE_FAILURE;
    }
    return status;
}
