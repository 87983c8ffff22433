/*
 * Gives the build steps their common work: choosing how an audio stream reaches the multiplexer,
 * writing products through part files, checking cached products before reuse, and wording
 * failures. A source path goes through WriteAudioStream or RunMultiplex into a part file, which
 * CommitPart renames over the target; on failure the words are formed first and the part is
 * dropped after. The failure message is shared state in m_stepText: WriteStream and Fail keep one
 * that is already set, so the words closest to the failure win. SetConcern has to come before a
 * failure is worded, because the track or menu name is put in at that moment.
 */
#include "create/pipeline/CBuildStep.h"

#include "assets/audio/CAudioSource.h"
#include "assets/audio/ConvertAudioStream.h"
#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAudioInfo.h"
#include "assets/mpeg/CMpgAudioInfo.h"
#include "core/files/WorkingFile.h"
#include "core/text/DvdErr.h"
#include "create/pipeline/CEncodeCache.h"
#include "varnel/CMuxSession.h"
#include "varnel/VarnelError.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace {

// Compares with the whole mask because the audio codings share the bit 0x0800. For AC-3, 0x2800 &
// 0x4800 gives 0x0800, which is not 0x4800, so the stream is not taken for MPEG audio as a plain
// nonzero test would.
bool HasBits(int word, int mask)
{
    return (word & mask) == mask;
}

std::filesystem::path FsPath(const CString& path)
{
    return std::filesystem::path(path.ToUtf8());
}

// The words of each code of the disc library (texts 740 on).
struct VarnelWords {
    int code;
    UINT text;
};
// The texts run on without a gap while the codes jump (-112 has 752, -200 has 753), so each pair
// is spelled out instead of being computed from the code.
constexpr VarnelWords kVarnelWords[] = {
    {-100, 740}, {-101, 741}, {-102, 742}, {-103, 743}, {-104, 744}, {-105, 745}, {-106, 746}, {-107, 747},
    {-108, 748}, {-109, 749}, {-110, 750}, {-111, 751}, {-112, 752}, {-200, 753}, {-201, 754}, {-202, 755},
    {-203, 756}, {-204, 757}, {-205, 758}, {-206, 759}, {-207, 760}, {-208, 761}, {-209, 762}, {-210, 763},
    {-211, 764}, {-212, 765}, {-213, 766}, {-214, 767}, {-215, 768}, {-216, 769}, {-217, 770}, {-218, 771},
    {-219, 772}, {-220, 773}, {-221, 774}, {-222, 775}, {-400, 776}, {-401, 777}, {-402, 778}, {-403, 779},
    {-404, 780}, {-405, 781}, {-406, 782}, {-407, 783}, {-500, 784}, {-501, 785}, {-502, 786}, {-503, 787},
    {-504, 788}, {-505, 789}, {-506, 790}, {-507, 791}, {-508, 792}, {-606, 793}, {-700, 794}, {-701, 795},
};
constexpr UINT kUnknownVarnelWords = 739;

// Whether the file system holding path has no room left: a block appended to
// the file is refused for want of space. Only the part of a product that
// failed is probed; it is deleted afterwards.
bool NoRoomFor(const CString& path)
{
    // Append mode keeps what the part already holds, but creates the file when it is missing; that
    // alone can fail for want of space, hence the errno test below.
    std::FILE* file = std::fopen(path.ToUtf8().c_str(), "ab");
    if (!file)
        return errno == ENOSPC || errno == EDQUOT;
    // Without a buffer the write reaches the file system inside fwrite. With one, the refusal
    // could come as late as fclose, after the result was judged.
    std::setvbuf(file, nullptr, _IONBF, 0);
    const std::vector<char> block(64 * 1024);
    errno = 0;
    const bool written = std::fwrite(block.data(), 1, block.size(), file) == block.size();
    // Saved before fclose, which may set errno itself.
    const int error = errno;
    std::fclose(file);
    return !written && (error == ENOSPC || error == EDQUOT);
}

CString Formatted(UINT textId, const CString& a, const CString& b = CString())
{
    CString text;
    text.Format(CResString(textId), a.GetString(), b.GetString());
    return text;
}

} // namespace

CString VarnelFailureText(int code, const CString& words)
{
    UINT own = kUnknownVarnelWords;
    for (const VarnelWords& entry : kVarnelWords)
        if (entry.code == code)
            own = entry.text;
    std::string name;
    VarnelErrorName(code, name);
    CString text;
    // %S takes the narrow string of the error name, while %s takes the UTF-16 words.
    text.Format(u"%s (Varnel:%d) %S", (words.IsEmpty() ? CString(CResString(own)) : words).GetString(), code,
                name.c_str());
    return text;
}

CString ConcernText(UINT concernTextId, const CString& name, const CString& text)
{
    CString out;
    out.Format(CResString(concernTextId), name.GetString(), text.GetString());
    return out;
}

CString WriteFailureWords(const CString& written, const CString& name)
{
    return Formatted(NoRoomFor(written) ? CBuildStep::kDiskFullText : CBuildStep::kNotWrittenText, name);
}

CBuildAudioPlan PlanAudioStream(CAudioInfo* audio, int stream, bool insideMpeg)
{
    CBuildAudioPlan plan;
    // A null audio gives format 0, which matches no mask, so the function returns with 602 before
    // audio is dereferenced further down.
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
        // The action is still USE_SOURCE and the extension empty here, so a caller must look at
        // status before it uses the rest of the plan.
        plan.status = CBuildStep::kBadAudioType;
        return plan;
    }
    // The disc takes 48 kHz only as the build writes it, and LPCM only as
    // 16-bit samples: everything else is converted, so no stream the project
    // check let through fails at the very end when the disc is written.
    const bool lpcm = plan.muxType == CMuxSession::AUDIO_LPCM;
    const bool asItIs = audio->CheckDvdAudio(stream) == 0 && audio->GetSampleRate(stream) == 48000 &&
                        (!lpcm || audio->GetBitsPerSample(stream) == 16);
    // Replaces the coding found above: a 44.1 kHz AC-3 stream arrives here as AUDIO_AC3 with "ac3"
    // and leaves as CONVERT, AUDIO_MPEG and "mpa". LPCM at 48 kHz with 24-bit samples goes the
    // same way.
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
    if (!m_job)
        return true;
    const auto now = std::chrono::steady_clock::now();
    // With pulses 100 ms apart, one at 0 ms lets calls at 40 and 90 ms only ask KeepGoing, and the
    // call at 100 ms pulses again. m_pulsed lets a new row's first call through however recent the
    // previous row's pulse was.
    if (m_pulsed && now - m_lastPulse < kReportInterval)
        return m_job->KeepGoing() != FALSE;
    m_pulsed = true;
    m_lastPulse = now;
    // The pulse replaced the position on the bar, so the next SetPos must be sent even when its
    // number equals the last one.
    m_sentPosition = -1;
    return m_job->SetProgress(-1) != FALSE;
}

void CBuildStep::NewRow()
{
    // m_lastPulse can keep its old value, since it is not read while m_pulsed is false.
    m_pulsed = false;
    m_sentPosition = -1;
}

bool CBuildStep::BeginHeading(LPCTSTR text)
{
    NewRow();
    return !m_job || m_job->BeginStep(text);
}

bool CBuildStep::SetPos(int position)
{
    if (!m_job)
        return true;
    // The subtitles' row asks once a subtitle, the same position a few
    // dozen times over on a long track.
    if (position == m_sentPosition)
        return m_job->KeepGoing() != FALSE;
    m_sentPosition = position;
    return m_job->SetProgress(position) != FALSE;
}

void CBuildStep::EndRow()
{
    if (m_job)
        m_job->EndStep();
}

bool CBuildStep::FileHasData(LPCTSTR path)
{
    std::error_code ec;
    // A null path becomes an empty one, which is no regular file and so gives false. The
    // error_code overloads make a missing file an answer instead of an exception.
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
    return PublishWorkingFile(PartName(path), path);
}

void CBuildStep::DropPart(const CString& path)
{
    RemoveWorkingFile(PartName(path), path);
}

void CBuildStep::SetVarnelText(int code, bool newline)
{
    SetConcernedText(VarnelFailureText(code) + (newline ? u"\n" : u""));
}

void CBuildStep::SetConcernedText(const CString& text)
{
    m_stepText = m_concernText != 0 ? ConcernText(m_concernText, m_concernName, text) : text;
}

void CBuildStep::SetFileFailureText(const CString& source, const CString& target, int status)
{
    // The tests run from cause to effect, so a vanished source is named even when the status
    // speaks of writing. The test for an empty target must stay before NoRoomFor, which would
    // otherwise open, and perhaps create, a file called just ".part".
    CString words;
    if (!source.IsEmpty() && !std::filesystem::exists(FsPath(source)))
        words = Formatted(kFileMissingText, source);
    else if (!source.IsEmpty() && (status == READ_FILE_ERR || !FileHasData(source)))
        words = Formatted(kFileUnreadableText, source);
    else if (target.IsEmpty())
        words = Formatted(kFileUnreadableText, source);
    else if (NoRoomFor(PartName(target)))
        words = Formatted(kDiskFullText, target);
    else if (status == WRITE_FILE_ERR || status == READ_OR_WRITE_FILE_ERR)
        words = Formatted(kNotWrittenText, target);
    else if (source.IsEmpty())
        words = Formatted(kNotMadeText, target);
    else
        words = Formatted(kNotMadeFromText, target, source);
    CString code;
    DvdErrGetName(status, code);
    SetConcernedText(words + u" (" + code + u")");
}

int CBuildStep::SourcePath(const CAssetToken& token, CString& path)
{
    CAssetManager& assets = CAssetManager::Instance();
    const int status = assets.GetFilePath(token, path, CAssetManager::PATH_EXTRACT);
    // The empty target keeps the words about the source and skips the disk probe.
    if (status != 0)
        SetFileFailureText(assets.ExpectedPath(token), CString(), status);
    return status;
}

int CBuildStep::CheckSource(const CString& source)
{
    if (FileHasData(source))
        return 0;
    SetFileFailureText(source, CString(), READ_FILE_ERR);
    return READ_FILE_ERR;
}

int CBuildStep::WriteAudioStream(CAudioInfo* audio, int stream, bool extract, const CString& source,
                                 const CString& target, int flags)
{
    if (!extract)
        return WriteStream(source, target, [&](const CString& part) {
            return ConvertAudioStream(audio, stream, 1, m_job, part, flags);
        });
    CAudioSource reader;
    // Opened before WriteStream so that a failure here is blamed on the source alone, with no part
    // file begun. A stop gets no words; Fail later supplies the code's name.
    if (const int status = reader.Open(audio, stream, CAudioSource::FLAG_HEADER | flags)) {
        if (status != kUserInterrupted)
            SetFileFailureText(source, CString(), status);
        return status;
    }
    return WriteStream(source, target, [&](const CString& part) { return reader.WriteToFile(part, m_job); });
}

int CBuildStep::FailChangedSource(const CString& file)
{
    CString code;
    DvdErrGetName(READ_FILE_ERR, code);
    // Replaces any words already in the step text, unlike Fail and WriteStream, which keep them.
    SetConcernedText(Formatted(kChangedWhileBuiltText, file) + u" (" + code + u")");
    return READ_FILE_ERR;
}

int CBuildStep::FailBadAudio(const CString& source, int status)
{
    CString code;
    DvdErrGetName(status, code);
    SetConcernedText(Formatted(kBadAudioText, source) + u" (" + code + u")");
    return status;
}

int CBuildStep::WriteStream(const CString& source, const CString& target,
                            const std::function<int(const CString&)>& write)
{
    int status = write(PartName(target));
    if (status == 0 && CommitPart(target))
        return 0;
    // The writer succeeded but the rename did not, which counts as a write failure.
    if (status == 0)
        status = kWriteFileErr;
    // Must come before DropPart: the probe for a full disk appends to the part, and deleting the
    // part first would free the very space whose lack is being tested.
    if (status != kUserInterrupted && m_stepText.IsEmpty())
        SetFileFailureText(source, target, status);
    DropPart(target);
    return status;
}

int CBuildStep::Fail(int status)
{
    // Success passes through untouched, so a step can hand any status to this method, and a
    // message set deeper down survives.
    if (status == 0 || !m_stepText.IsEmpty())
        return status;
    CString code;
    DvdErrGetName(status, code);
    if (status == kUserInterrupted)
        m_stepText = code;
    else
        SetConcernedText(code);
    return status;
}

bool CBuildStep::CacheHit(CEncodeCache& cache, LPCTSTR name, int slot, CString& path, LPCTSTR extra) const
{
    CString found;
    if (!cache.HasIdentity(name, slot) || !cache.Lookup(name, slot, found, true, extra))
        return false;
    // The identity is taken only to see that it can be; its value is not compared here. The
    // caller's path stays as it was unless every test passes.
    CString now;
    if (!CEncodeCache::GetIdentity(found, extra, now) || !FileHasData(found) || cache.IsShared(name, slot, found))
        return false;
    cache.Claim(found);
    path = found;
    return true;
}

CString CBuildStep::ClaimProductPath(CEncodeCache& cache, const CString& cacheFolder, const CString& name)
{
    std::set<CString> used;
    cache.GetUsedPaths(used);
    const CString path = cache.FreePath(cacheFolder + name, used, u"_");
    // Claimed before anything is written, so a second product of the same name in this build gets
    // another path.
    cache.Claim(path);
    return path;
}

int CBuildStep::RunMultiplex(CMuxSession& job, const CString& file, CBuildPathMap& map, const void* object, int& rc,
                             const std::vector<int>& subtitleStreams)
{
    // rc keeps the multiplexer's own code for the caller, since the return value is only a build
    // status. This step is passed as the progress receiver, so a stop request reaches the
    // multiplexer through CanContinue.
    rc = job.Run(PartName(file).ToUtf8().c_str(), this);
    if (rc == 0 && CommitPart(file)) {
        // Near the multiplex rate a subtitle may have had to go with the video
        // before its own; a chapter jump to it then shows no subtitle, and the
        // log says why.
        for (const CMuxSession::EarlySubtitle& early : job.GetEarlySubtitles()) {
            // With subtitleStreams {2, 5}, early.stream 1 is logged as 5; with an empty list it is
            // logged as 2, its place counted from 1.
            const auto n = static_cast<std::size_t>(early.stream);
            LogTextLine(1, kEarlySubtitleText, m_concernName.GetString(),
                    n < subtitleStreams.size() ? subtitleStreams[n] : early.stream + 1, early.start);
        }
        LogText(1, kWroteText, file.GetString());
        EndRow();
        // Entered only after the rename, so a failed multiplex adds no entry for the authoring to
        // pick up.
        map.SetAt(object, file);
        return 0;
    }
    if (rc == 0) {
        SetFileFailureText(CString(), file, kWriteFileErr);
        DropPart(file);
        return kWriteFileErr;
    }
    if (rc == VARNEL_USER_INTERRUPT) {
        DropPart(file);
        return kUserInterrupted;
    }
    // The multiplexer's own reason goes into the row; the caller words the
    // message, unless the disk is full: that is said with the file.
    const char* reason = VarnelGetLastMessage();
    if (reason && *reason)
        Log(1, u"%s", CString::FromUtf8(reason).GetString());
    // Returning -1 leaves the step text alone, for the caller to word from rc. The part is deleted
    // only after the probe.
    if (!NoRoomFor(PartName(file))) {
        DropPart(file);
        return -1;
    }
    // Probes the part once more to choose its words, so the part has to stay until the next line.
    SetFileFailureText(CString(), file, kWriteFileErr);
    DropPart(file);
    return kWriteFileErr;
}
