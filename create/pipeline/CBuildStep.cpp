#include "create/pipeline/CBuildStep.h"

#include "assets/loaders/CAudioInfo.h"
#include "assets/mpeg/CMpgAudioInfo.h"
#include "create/pipeline/CEncodeCache.h"
#include "core/text/DvdErr.h"
#include "varnel/CMuxSession.h"
#include "varnel/VarnelError.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

bool HasBits(int word, int mask)
{
    return (word & mask) == mask;
}

std::filesystem::path FsPath(const CString& path)
{
    return std::filesystem::path(path.ToUtf8());
}

} // namespace

CBuildAudioPlan PlanAudioStream(CAudioInfo* audio, int stream, bool insideMpeg)
{
    CBuildAudioPlan plan;
    const int format = audio ? audio->GetType(stream) : 0;
    if (HasBits(format, AUDIO_MPEG)) {
        plan.muxType = CMuxSession::AUDIO_MPEG;
        plan.extension = u"mpa";
    } else if (HasBits(format, AUDIO_LPCM)) {
        plan.muxType = CMuxSession::AUDIO_LPCM;
        plan.extension = u"wav";
    } else if (HasBits(format, AUDIO_AC3)) {
        plan.muxType = CMuxSession::AUDIO_AC3;
        plan.extension = u"ac3";
    } else {
        plan.status = CBuildStep::kBadAudioType;
        return plan;
    }
    // The disc takes 48 kHz only as the build writes it, and LPCM only as
    // 16-bit samples: everything else is converted, so no stream the project
    // check let through fails at the very end when the disc is written.
    const bool lpcm = plan.muxType == CMuxSession::AUDIO_LPCM;
    const bool asItIs = audio->CheckDvdAudio(stream) == 0 && audio->GetSampleRate(stream) == 48000 &&
                        (!lpcm || audio->GetBitsPerSample(stream) == 16);
    if (!asItIs) {
        plan.action = CBuildAudioPlan::CONVERT;
        plan.muxType = CMuxSession::AUDIO_MPEG;
        plan.extension = u"mpa";
    } else {
        plan.action = insideMpeg ? CBuildAudioPlan::EXTRACT : CBuildAudioPlan::USE_SOURCE;
    }
    return plan;
}

CBuildStep::CBuildStep(CBuildTask* job) : m_job(job) {}

bool CBuildStep::CanContinue(int position, const char* text)
{
    (void)position;
    (void)text;
    return !m_job || m_job->SetProgress(-1);
}

bool CBuildStep::BeginHeading(LPCTSTR text)
{
    return !m_job || m_job->BeginStep(text);
}

bool CBuildStep::SetPos(int position)
{
    return !m_job || m_job->SetProgress(position);
}

void CBuildStep::EndRow()
{
    if (m_job)
        m_job->EndStep();
}

bool CBuildStep::FileHasData(LPCTSTR path)
{
    std::error_code ec;
    const std::filesystem::path file = FsPath(CString(path ? path : u""));
    if (!std::filesystem::is_regular_file(file, ec))
        return false;
    const auto size = std::filesystem::file_size(file, ec);
    if (ec || size == 0)
        return false;
    // A cached file the build cannot read is no hit: it would fail much later,
    // when the disc is written, instead of being made again now.
    std::ifstream in(file, std::ios::binary);
    return in.is_open();
}

CString CBuildStep::PartName(const CString& path)
{
    return path + u".part";
}

bool CBuildStep::CommitPart(const CString& path)
{
    std::error_code ec;
    std::filesystem::rename(FsPath(PartName(path)), FsPath(path), ec);
    if (!ec)
        return true;
    DropPart(path);
    return false;
}

void CBuildStep::DropPart(const CString& path)
{
    std::error_code ec;
    std::filesystem::remove(FsPath(PartName(path)), ec);
}

void CBuildStep::SetVarnelText(int code, bool newline)
{
    std::string name;
    VarnelErrorName(code, name);
    m_stepText.Format(newline ? u"(Varnel:%d) %S\n" : u"(Varnel:%d) %S", code, name.c_str());
}

int CBuildStep::Fail(int status)
{
    if (status != 0 && m_stepText.IsEmpty())
        DvdErrGetName(status, m_stepText);
    return status;
}

bool CBuildStep::CacheHit(CEncodeCache& cache, LPCTSTR name, int slot, CString& path, LPCTSTR extra) const
{
    CString found;
    if (!cache.HasIdentity(name, slot) || !cache.Lookup(name, slot, found, true, extra))
        return false;
    CString now;
    if (!CEncodeCache::GetIdentity(found, extra, now) || !FileHasData(found))
        return false;
    path = found;
    return true;
}

int CBuildStep::RunMultiplex(CMuxSession& job, const CString& file, CBuildPathMap& map, const void* object, int& rc)
{
    rc = job.Run(PartName(file).ToUtf8().c_str(), this);
    if (rc == 0 && CommitPart(file)) {
        LogText(1, kWroteText, file.GetString());
        EndRow();
        map.SetAt(object, file);
        return 0;
    }
    DropPart(file);
    if (rc == VARNEL_USER_INTERRUPT)
        return kUserInterrupted;
    if (rc == 0)
        return kWriteFileErr;
    // The multiplexer's own reason goes into the row; the caller words the message.
    const char* reason = VarnelGetLastMessage();
    if (reason && *reason)
        Log(1, u"%s", CString::FromUtf8(reason).GetString());
    return -1;
}
