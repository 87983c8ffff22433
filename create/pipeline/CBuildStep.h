#pragma once
// CBuildStep: one stage of the disc build (the tracks, the menus). A step
// reports through its job, the build task, and is the progress receiver the
// MPEG encoders and the multiplexer call while they work. A step without a
// job reports nothing and is never stopped: that is how a menu picture is
// rendered outside a build.
//
// The step contract: Run returns 0, 105 USER_INTERRUPTED as soon as it sees a
// stop request, or another status code; on failure the step text holds the
// message (the code's name when nothing better is known).
//
// Every product is written under "<name>.part" and renamed when complete, so
// a stop, a failure or a crash never leaves a half file under a name that
// the encode cache or the authoring trusts.

#include "core/text/CResString.h"
#include "create/pipeline/CBuildPathMap.h"
#include "create/pipeline/CBuildTask.h"
#include "platform/mfc/CString.h"
#include "varnel/VarnelMpeg.h"

#include <chrono>
#include <functional>
#include <vector>

class CAssetToken;
class CAudioInfo;
class CDvdProject;
class CMuxSession;
class CEncodeCache;

/// How one audio stream reaches the multiplexer.
struct CBuildAudioPlan {
    enum Action : int { USE_SOURCE = 0, EXTRACT = 1, CONVERT = 2 };
    int status = 0;                  // 0, or 602 MUX_BAD_AUDIO_TYPE
    int action = USE_SOURCE;
    int muxType = 0;                 // CMuxSession::AudioType
    const char16_t* extension = u""; // of an extracted or converted copy
};

/// The one decision for every audio stream of tracks and menus. The format
/// word names the coding when it holds all bits of 0x4800 (MPEG audio), 0x1800
/// (LPCM) or 0x2800 (AC-3); anything else is 602. A stream the disc cannot
/// take as it is (the DVD check refuses it, it is not 48 kHz, or LPCM that is
/// not 16-bit) is converted to MPEG audio: ".mpa", type 3. Otherwise a stream
/// inside an MPEG file is extracted with its own coding (".mpa", ".wav" or
/// ".ac3") and an audio file goes to the multiplexer as it is.
CBuildAudioPlan PlanAudioStream(CAudioInfo* audio, int stream, bool insideMpeg);

/// Texts that name what a failure concerns: 730 a track, 731 a menu (each
/// "...: %s" before the failure's words).
constexpr UINT kTrackConcernText = 730;
constexpr UINT kMenuConcernText = 731;
/// A failure of the disc library in words (words, when given, in place of
/// the code's own), then its code as "(Varnel:%d) NAME": "the video's aspect
/// ratio does not match ... (Varnel:-213) DVD_ASPRATIO_INCONSIST".
CString VarnelFailureText(int code, const CString& words = CString());
/// "Track Film: <text>" / "Menu Main: <text>" by the concern text.
CString ConcernText(UINT concernTextId, const CString& name, const CString& text);
/// Words for a file that could not be written, named name: the disk is full
/// when the file system of the file written has no room left (probed by
/// appending to it, so the caller deletes it afterwards), else only that it
/// could not be written.
CString WriteFailureWords(const CString& written, const CString& name);

class CBuildStep : public VarnelEncodeProgress {
public:
    /// Status codes of the build steps.
    static constexpr int kUserInterrupted = 105;
    static constexpr int kWriteFileErr = 201;
    static constexpr int kElemFileMissing = 600;
    static constexpr int kVarnelError = 601;
    static constexpr int kBadAudioType = 602;
    static constexpr int kRenderFail = 802;
    static constexpr int kCannotDrawMenu = 811;

    /// Texts of the rows the steps write.
    static constexpr UINT kConvertingText = 120;
    /// A subtitle the multiplexer sent before the video that shows it: the
    /// track, the subtitle stream (from 1) and its start in seconds.
    static constexpr UINT kEarlySubtitleText = 123;
    /// A multiplex a subtitle fails: its start in seconds and its stream as
    /// the track editor's row names it ("Subtitles 2"); it found no room in
    /// the subtitle buffer in time, or kept the video from the part after it.
    static constexpr UINT kSubtitleBufferText = 124;
    static constexpr UINT kSubtitleVobuText = 129;
    static constexpr UINT kExtractingText = 121;
    static constexpr UINT kMuxFailedText = 125;
    static constexpr UINT kMultiplexingText = 126;
    static constexpr UINT kHeadingText = 127;
    static constexpr UINT kWroteText = 128;
    static constexpr UINT kUnchangedText = 386;
    static constexpr UINT kReusingText = 387;
    static constexpr UINT kEncodingText = 388;
    static constexpr UINT kSubpicturesText = 389;
    static constexpr UINT kMenuAudioText = 390;
    static constexpr UINT kUsingText = 391;
    static constexpr UINT kCannotReadPictureText = 392;
    /// What became of a file, each after the track or menu and before the
    /// code: an audio coding the disc cannot hold, a source missing or
    /// unreadable, a product that found the disk full, could not be
    /// written, or could not be made from its source.
    static constexpr UINT kBadAudioText = 729;
    static constexpr UINT kNotMadeText = 732;
    static constexpr UINT kFileMissingText = 734;
    static constexpr UINT kFileUnreadableText = 735;
    static constexpr UINT kDiskFullText = 736;
    static constexpr UINT kNotWrittenText = 737;
    static constexpr UINT kNotMadeFromText = 738;
    /// A file the product was made from changed while the build read it.
    static constexpr UINT kChangedWhileBuiltText = 728;

    explicit CBuildStep(CBuildTask* job);
    ~CBuildStep() override = default;
    CBuildStep(const CBuildStep&) = delete;
    CBuildStep& operator=(const CBuildStep&) = delete;

    /// The encoders' and the multiplexer's progress: true without a job;
    /// otherwise false once a stop was requested, and the pause gate met, on
    /// every call. The job hears SetProgress(-1) (the bar pulses) on a row's
    /// first call and then at most once every kReportInterval: the
    /// multiplexer calls every 256 packs, hundreds of times a second, and a
    /// pulse moves the busy bar a step, which at this pace the eye can
    /// follow. Both arguments are ignored.
    bool CanContinue(int position, const char* text) override;
    /// The shortest time between two pulses of a row's bar.
    static constexpr std::chrono::milliseconds kReportInterval{100};
    /// Builds the step's part of the disc from the project copy.
    virtual int Run(CDvdProject& project, const CString& cacheFolder, CBuildPathMap& map, CEncodeCache& cache) = 0;

    /// A line of the current row (only with a job), cut at 4095 units.
    template <typename... A>
    void Log(int kind, LPCTSTR format, const A&... args)
    {
        if (!m_job)
            return;
        CString line;
        line.Format(format, args...);
        m_job->ReportText(CBuildTask::CutLine(line), kind);
    }
    template <typename... A>
    void LogText(int kind, UINT textId, const A&... args)
    {
        Log(kind, CResString(textId), args...);
    }
    /// A line of the current row that the row's later lines do not write
    /// over: the next line goes below it. Whatever names a subtitle left out
    /// or changed is written so, since the job list is where the user reads
    /// it after the build.
    template <typename... A>
    void LogTextLine(int kind, UINT textId, const A&... args)
    {
        if (!m_job)
            return;
        CString line;
        line.Format(CResString(textId), args...);
        m_job->ReportLine(CBuildTask::CutLine(line), kind);
    }

    /// The file opens for reading and is not empty.
    static bool FileHasData(LPCTSTR path);

    const CString& GetStepText() const { return m_stepText; }
    void SetStepText(const CString& text) { m_stepText = text; }
    CBuildTask* GetJob() const { return m_job; }

    /// "<path>.part": where a product is written until it is complete.
    static CString PartName(const CString& path);
    /// Renames the finished part over path; false (part deleted) when that fails.
    static bool CommitPart(const CString& path);
    /// Deletes the part of path, if any.
    static void DropPart(const CString& path);

protected:
    /// The job's row operations; without a job they answer true and do nothing.
    /// A heading row; false once a stop was requested.
    bool BeginHeading(LPCTSTR text);
    /// A progress row named by the text at once (CBuildTask::BeginNamedStep);
    /// false once a stop was requested.
    template <typename... A>
    bool BeginRow(UINT textId, const A&... args)
    {
        if (!m_job)
            return true;
        CString name;
        name.Format(CResString(textId), args...);
        NewRow();
        return m_job->BeginNamedStep(name) != FALSE;
    }
    /// The row's position (0..100), sent when it differs from the last one
    /// sent in the row; false once a stop was requested, on every call.
    bool SetPos(int position);
    void EndRow();
    /// The track or menu the step works on, which its failures name.
    void SetConcern(UINT concernTextId, const CString& name)
    {
        m_concernText = concernTextId;
        m_concernName = name;
    }
    /// Step text := the failure of the disc library in words with its code
    /// (VarnelFailureText), after the name of the track or menu it concerns.
    void SetVarnelText(int code, bool newline = false);
    /// Step text := text after the name of the track or menu it concerns.
    void SetConcernedText(const CString& text);
    /// Step text := what became of the file target made from the file source
    /// (either may be empty) that failed with status, in words naming the
    /// file, after the track or menu and before the code's name: the source
    /// missing or unreadable, else the target's disk full (probed by
    /// appending to target's part, which the caller deletes afterwards), else
    /// the target not written or not made.
    void SetFileFailureText(const CString& source, const CString& target, int status);
    /// path := where the build reads the token's file (a zip member's
    /// extracted copy); a failure's words name the file the token stands for.
    int SourcePath(const CAssetToken& token, CString& path);
    /// 0 when source, which the multiplexer reads as it is, is a file with
    /// data; otherwise READ_FILE_ERR with its words in the step text.
    int CheckSource(const CString& source);
    /// Writes stream of audio from the file source into target (WriteStream):
    /// extracted with its header, or converted to MPEG audio; `flags` are
    /// CAudioSource's, added (its used part).
    int WriteAudioStream(CAudioInfo* audio, int stream, bool extract, const CString& source, const CString& target,
                         int flags = 0);
    /// Step text := an audio stream of source has a coding the disc cannot
    /// hold (602); the status.
    int FailBadAudio(const CString& source, int status);
    /// Writes target from source through target's part file: 0 when the part
    /// was renamed over target; otherwise the part is deleted and the
    /// failure returned, its words in the step text (SetFileFailureText)
    /// unless write gave some already or the build was stopped.
    int WriteStream(const CString& source, const CString& target, const std::function<int(const CString&)>& write);
    /// READ_FILE_ERR, the step text saying that the file changed while the
    /// disc was being built: what was made of it may hold part of each
    /// version, so it is neither stored nor put on a disc.
    int FailChangedSource(const CString& file);
    /// The status; an empty step text becomes the code's name (after the
    /// track or menu, unless the build was stopped).
    int Fail(int status);
    /// A cache entry the step trusts: stored with an identity that still
    /// matches (with extra), a file with data, and no other entry naming that
    /// file. A hit's file is claimed for this build.
    bool CacheHit(CEncodeCache& cache, LPCTSTR name, int slot, CString& path, LPCTSTR extra = nullptr) const;
    /// Where a product of one track or menu goes: cacheFolder + name (its
    /// place in the project, "Track2.vob"), unless a cache entry or this build
    /// already holds that file, then the first of "Track2_1.vob", "Track2_2.vob"
    /// and so on that nothing holds. Places move when tracks and menus do, so
    /// the file of another's entry is never written over. The path is claimed.
    static CString ClaimProductPath(CEncodeCache& cache, const CString& cacheFolder, const CString& name);
    /// Multiplexes job into file (through its part) with this step as the
    /// progress receiver. 0: the row is finished and map[object] is the file;
    /// 105 stopped; 201 the file could not be completed or found the disk
    /// full (in words naming it); -1 the multiplexer failed with rc (its
    /// reason logged), which the caller words. Each subtitle the multiplex
    /// sent early is logged (123) with its stream's number in
    /// subtitleStreams (the project's, from 1, in the order the streams
    /// were added to job; absent: that order from 1).
    int RunMultiplex(CMuxSession& job, const CString& file, CBuildPathMap& map, const void* object, int& rc,
                     const std::vector<int>& subtitleStreams = {});

private:
    /// A row begins: its first report goes out whenever it comes.
    void NewRow();

    CBuildTask* m_job;
    // What the row's bar was last sent, so that the worker calls the job
    // list only when there is something new to show.
    std::chrono::steady_clock::time_point m_lastPulse;
    bool m_pulsed = false;   // the row has pulsed
    int m_sentPosition = -1; // -1: none sent in the row
    CString m_stepText;
    UINT m_concernText = 0;
    CString m_concernName;
};
