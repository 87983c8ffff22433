#pragma once
// CBuildTask: the disc build on a worker thread. Start (on the user-interface
// thread) takes a snapshot of the open project and the project's output and
// cache folders; the worker loads its own copy from that snapshot, never
// touching the live project, checks it, makes the folders, opens the encode
// cache, runs the track step and then the menu step, and authors the disc.
//
// It reports to its owner window (the job list) through CProgressTask's
// messages; the outcome is 1 done, 2 cancelled (exactly status 105), 3
// failed, with the message text of the failure.
//
// One instance lives as long as the program (Instance()). Texts: 379 a
// folder cannot be made, 381 the cache cannot be cleared, 402..404 and 407
// the project check.

#include "core/tasks/CProgressTask.h"
#include "create/pipeline/CBuildPathMap.h"
#include "platform/mfc/CString.h"

#include <memory>
#include <mutex>
#include <vector>

class CDvdProject;
class CEncodeCache;
class CMemFile;

class CBuildTask : public CProgressTask {
public:
    static constexpr UINT kFolderText = 379;
    static constexpr UINT kClearCacheText = 381;
    static constexpr UINT kVerifyHeadingText = 402;
    static constexpr UINT kVerifyingText = 403;
    static constexpr UINT kVerifiedText = 404;
    static constexpr UINT kVerifyFailedText = 407;
    /// "<file> changed on disk and was read again", a line of the check.
    static constexpr UINT kReadAgainText = 604;
    static constexpr int kAuthorVerifyFail = 704;
    /// Longest log line in UTF-16 units; longer ones are cut.
    static constexpr int kMaxLine = 4095;

    /// The program's build task, made on first use.
    static CBuildTask& Instance();

    CBuildTask();
    ~CBuildTask() override;

    /// User-interface thread: reads again the media that changed on disk since
    /// they were read (CAssetManager::ReadChangedAssets; the check names each
    /// of the project's, text 604), snapshots the bound project
    /// (CGlobal::GetProject) and takes the output and cache folders, then
    /// starts the worker. FALSE,
    /// with nothing started, without a project, while a build runs, or when
    /// the project cannot be stored.
    BOOL Start(HWND owner) override;

    /// Checks the project copy (rows 402, 403, then 404 or the errors and
    /// warnings); 0, 105 or 704 with message 407.
    int VerifyProject(CDvdProject& copy);
    /// Writes the disc from the steps' files into the output folder's
    /// VIDEO_TS (and an empty AUDIO_TS); 0 or a status (CBuildTaskAuthor.cpp).
    /// Texts: 382 the disc is written, 383 the step, 384 the structure, 122
    /// commands that do nothing.
    virtual int AuthorDisc(CDvdProject& copy, const CString& outputFolder, CBuildPathMap& menuMap,
                           CBuildPathMap& trackMap);

    /// User-interface thread: deletes every file of the current project's
    /// cache folder but the files the project reads (ProjectFiles). False with message 381 when "cache.map" stays, and while
    /// a build runs (nothing is deleted then); false with the message
    /// unchanged when the folder cannot be named.
    bool ClearCache();
    CString GetMessageText() const;

    const CString& GetOutputFolder() const { return m_outputFolder; }
    const CString& GetCacheFolder() const { return m_cacheFolder; }

    /// A line of the current row and a line that ends the row; cut at 4095 units.
    template <typename... A>
    void Log(int kind, LPCTSTR format, const A&... args)
    {
        CString line;
        line.Format(format, args...);
        ReportText(CutLine(line), kind);
    }
    template <typename... A>
    void LogNewRow(int kind, LPCTSTR format, const A&... args)
    {
        CString line;
        line.Format(format, args...);
        ReportLine(CutLine(line), kind);
    }
    static CString CutLine(const CString& line);
    /// A new progress row, named at once: the name is sent even when a stop
    /// was requested, so a stopped build's last row still says what it was
    /// doing. False once a stop was requested.
    BOOL BeginNamedStep(const CString& name);

protected:
    int Run() override;

private:
    void SetMessageText(const CString& text);
    /// The build itself on the copy; sets the outcome and the message.
    void Build(CDvdProject& copy);
    /// Forgets the cached VOBs, menu pictures and elementary streams that no
    /// track or menu of the copy can ask for (work the project replaced or
    /// dropped), entries and files, so the cache folder does not grow with
    /// every edit or every source ever used, and a place's name is free
    /// again: an edited track's VOB is made under its old name. No file the
    /// project reads (kept in the cache before) is deleted.
    static void ForgetReplacedWork(CDvdProject& copy, CEncodeCache& cache);

    std::unique_ptr<CMemFile> m_snapshot; // written by Start, read by the worker
    std::vector<CString> m_readAgainFiles; // written by Start, read by the worker
    CString m_outputFolder;
    CString m_cacheFolder;
    mutable std::mutex m_messageLock; // guards m_messageText
    CString m_messageText;
};
