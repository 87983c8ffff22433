#include "assets/mpeg/CAssetMpeg.h"

#include "assets/core/CAssetKinds.h"
#include "assets/core/CAssetManager.h"
#include "assets/filters/CFilterResizeStretch.h"
#include "assets/mpeg/CMpegIndexRunner.h"
#include "assets/mpeg/ExtractedCopy.h"
#include "assets/mpeg/MpegIndexPass.h"
#include "assets/mpeg/MpegSideFiles.h"
#include "assets/mpeg/SubpictureStreams.h"
#include "core/files/CPathString.h"
#include "core/md5/MD5.h"
#include "core/state/CGlobal.h"
#include "core/tasks/CProgressTask.h"
#include "core/text/CResString.h"
#include "core/text/DvdErr.h"
#include "platform/imaging/PLBmp.h"
#include "platform/imaging/PLDIBSection.h"
#include "platform/imaging/PLFilter.h"
#include "platform/imaging/PLTextException.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace {

// The pictures at the file's end that are not used: those after a cut inside
// a picture or after a change of the picture's format, whichever are more.
int UnusedPictures(const MpegStreamInfo& info)
{
    return std::max(info.damagedPictures, info.changedPictures);
}

// A length of pictures at a rate, in seconds as the messages give it.
CString Seconds(int pictures, double rate)
{
    CString text;
    text.Format(u"%.2f", rate > 0.0 ? pictures / rate : 0.0);
    return text;
}

// A sequence header's aspect code as the user knows it.
CString AspectName(int code)
{
    static const char16_t* const kNames[] = {u"1:1", u"4:3", u"16:9", u"2.21:1"};
    if (code >= 1 && code <= 4)
        return kNames[code - 1];
    CString text;
    text.Format(u"%d", code);
    return text;
}

// Pictures a second, with no more decimals than it needs ("25", "29.97").
CString RateName(double rate)
{
    CString text;
    text.Format(u"%.3f", rate);
    text.TrimRight(u'0'); // "%.3f" always writes the point, so whole figures keep their zeros
    text.TrimRight(u'.');
    return text;
}

constexpr int kIndexSeeds = 10;
constexpr ULONGLONG kQuickAudioScan = 1048576;

// ---- retired index names ("vididx.cfg") -----------------------------------------

struct IndexNames {
    std::mutex lock; // guards names
    std::vector<CString> names;
    bool loaded = false;
};

IndexNames& Names()
{
    static IndexNames names;
    return names;
}

CString IndexNameFile()
{
    CString path;
    CGlobal::Instance().GetFilePath(CGlobal::FILE_VIDEO_INDEX, path);
    return path;
}

void LoadNames(IndexNames& n)
{
    if (n.loaded)
        return;
    n.loaded = true;
    n.names = ReadIndexNames(IndexNameFile());
}

// ---- the indexing job -------------------------------------------------------------

class CMpegIndexTask;

// The job whose work runs on this thread. The input layer's progress callback
// carries no context of its own, and a scan reports to the job that runs it
// and to no other: a quick open on any other thread meanwhile (the interface
// thread serving the progress box, a texture or build worker) reports
// nowhere and is never stopped by that job's stop flag.
thread_local CMpegIndexTask* t_runningJob = nullptr;

// Progress boxes of index jobs open on this thread. A request made from inside
// one (a message its modal loop serves) indexes without a box of its own, so
// boxes never nest.
thread_local int t_indexBoxes = 0;

// One index request: the file, what is to be found, and the result. Each
// request has its own job, so two at once (two threads, or one served inside
// another's box) never share a path, a record or an audio list.
class CMpegIndexTask : public CProgressTask {
public:
    CString path;
    MpegStreamRecord* record = nullptr;
    CMpgAudioInfoList* list = nullptr;
    int result = 0;

    ~CMpegIndexTask() override { WaitUntilIdle(); }

    /// The work on the calling thread, with no box and no worker: nothing is
    /// reported and nothing is waited for.
    void RunHere() { Work(nullptr); }

    /// Whether the picture count is to be shown now: a text is sent to the
    /// window and waited for, so it goes at most once each kProgressInterval.
    bool CountDue()
    {
        const auto now = std::chrono::steady_clock::now();
        if (m_countShown && now - m_countShownAt < kProgressInterval)
            return false;
        m_countShown = true;
        m_countShownAt = now;
        return true;
    }

protected:
    int Run() override
    {
        t_runningJob = this;
        Work(this);
        t_runningJob = nullptr;
        SetOutcome(OUTCOME_DONE);
        return 0;
    }

private:
    bool m_countShown = false;
    std::chrono::steady_clock::time_point m_countShownAt;

    void Work(CProgressTask* progress)
    {
        // The audio scan reads the bytes the index reads where it can (see MpegIndexPass).
        if (record != nullptr)
            result = IndexWithAudioScan(record, path, list, progress, nullptr, nullptr);
        else if (list != nullptr)
            ScanAudioStreams(path, 0, *list, progress);
    }
};

// Reports to the job running on this thread, if any. No lock is held while
// the report goes to the job's window on the interface thread: that thread
// may itself be asking for a video meanwhile.
void IndexProgressCallback(const char* text, int* stop)
{
    CMpegIndexTask* job = t_runningJob;
    if (job == nullptr)
        return;
    if (!job->CountDue()) {
        if (!job->StepProgress() && stop != nullptr)
            *stop = 1;
        return;
    }
    CString shown = CResString(360);
    unsigned frames = 0;
    if (text != nullptr && std::sscanf(text, "%u frames found", &frames) == 1) {
        CString count;
        count.Format(CResString(361), frames);
        shown.Format(u"%s (%s)", static_cast<LPCTSTR>(CResString(360)), static_cast<LPCTSTR>(count));
    }
    job->ReportText(shown, 0);
    if (!job->StepProgress() && stop != nullptr)
        *stop = 1;
}

// File callbacks: the input layer reads the media file through the program's own file
// layer. A handle is a CFile*; -1 means "cannot open".
intptr_t OpenFileCallback(const char16_t* widePath, const char* path)
{
    const CString name = (widePath != nullptr && widePath[0] != 0) ? CString(widePath)
                                                                    : CString::FromUtf8(path != nullptr ? path : "");
    auto* file = new CFile;
    if (!file->Open(name, CFile::modeRead | CFile::shareDenyWrite)) {
        delete file;
        return -1;
    }
    return reinterpret_cast<intptr_t>(file);
}

int SeekFileCallback(void*, intptr_t handle, uint32_t low, uint32_t high)
{
    if (handle == 0 || handle == -1)
        return 1;
    try {
        const auto position = static_cast<LONGLONG>((static_cast<ULONGLONG>(high) << 32) | low);
        reinterpret_cast<CFile*>(handle)->Seek(position, CFile::begin);
        return 0;
    } catch (const CFileException&) {
        return 1;
    }
}

uint32_t ReadFileCallback(void*, intptr_t handle, void* buffer, uint32_t count)
{
    if (handle == 0 || handle == -1)
        return 0;
    try {
        return reinterpret_cast<CFile*>(handle)->Read(buffer, count);
    } catch (const CFileException&) {
        return 0;
    }
}

void CloseFileCallback(void*, intptr_t handle)
{
    if (handle == 0 || handle == -1)
        return;
    auto* file = reinterpret_cast<CFile*>(handle);
    file->Abort();
    delete file;
}

bool FileSize(const CString& path, ULONGLONG& size)
{
    std::error_code error;
    const auto bytes = std::filesystem::file_size(path.ToUtf8(), error);
    if (error)
        return false;
    size = bytes;
    return true;
}


bool IsNtscRate(double rate) { return rate > 29.96 && rate < 29.98; }

} // namespace

bool IsIndexNameRetired(const CString& name)
{
    IndexNames& n = Names();
    std::lock_guard<std::mutex> guard(n.lock);
    LoadNames(n);
    return std::find(n.names.begin(), n.names.end(), name) != n.names.end();
}

void RetireIndexName(const CString& name)
{
    IndexNames& n = Names();
    std::lock_guard<std::mutex> guard(n.lock);
    LoadNames(n);
    if (std::find(n.names.begin(), n.names.end(), name) != n.names.end())
        return;
    n.names.push_back(name);
    // Written to a new file and renamed over the old one: a crash part way
    // leaves the old list whole, so no retired name comes back.
    WriteIndexNames(IndexNameFile(), n.names);
}

namespace {

CAsset* CreateMpeg(CAssetManager& manager, const CAssetToken& token, const CString&)
{
    return new CAssetMpeg(manager, token);
}

CAsset* CreateMpegZip(CAssetManager& manager, const CAssetToken& token, const CString& member)
{
    return new CAssetMpegZip(manager, token, member);
}

} // namespace

void AddMpegAssetKinds(std::vector<CAssetKind>& table)
{
    table.push_back({ASSET_RANK_MPEG_VIDEO, kMpegVideoExtensions, &CreateMpeg, &CreateMpegZip});
}

void RegisterMpegAssetKind()
{
    RegisterAssetKind({ASSET_RANK_MPEG_VIDEO, kMpegVideoExtensions, &CreateMpeg, &CreateMpegZip});
}

// ---- CAssetMpeg ----------------------------------------------------------------------

CAssetMpeg::CAssetMpeg(CAssetManager& manager, const CAssetToken& token)
    : CAsset(manager, token), m_video(*this), m_audio(*this), m_image(m_video)
{
}

CAssetMpeg::~CAssetMpeg()
{
    // The manager unloads first; a record still here is released all the same.
    std::lock_guard<std::mutex> decode(m_decodeLock);
    ForgetDecoder();
    FreeRecord(m_record);
}

namespace {

// The videos whose decoder may be open. Lock order: a video's decode lock,
// then this list's; the list's holder only tries a video's decode lock.
// Both live until the process ends: videos are unloaded by objects destroyed
// at exit (the global state purges its assets), which may come after a plain
// static made on the first decode is already gone.
std::mutex& OpenDecodersLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

std::vector<CAssetMpeg*>& OpenDecoders()
{
    static auto* videos = new std::vector<CAssetMpeg*>;
    return *videos;
}

}  // namespace

void CAssetMpeg::NoteDecoderUsed()
{
    std::lock_guard<std::mutex> guard(OpenDecodersLock());
    std::vector<CAssetMpeg*>& open = OpenDecoders();
    if (std::find(open.begin(), open.end(), this) == open.end())
        open.push_back(this);
    m_lastDecode = std::chrono::steady_clock::now();
}

void CAssetMpeg::ForgetDecoder()
{
    std::lock_guard<std::mutex> guard(OpenDecodersLock());
    std::vector<CAssetMpeg*>& open = OpenDecoders();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
}

int CAssetMpeg::CloseIdleDecoders(std::chrono::steady_clock::duration idle, std::chrono::steady_clock::time_point now)
{
    int closed = 0;
    std::lock_guard<std::mutex> guard(OpenDecodersLock());
    std::vector<CAssetMpeg*>& open = OpenDecoders();
    for (auto it = open.begin(); it != open.end();) {
        CAssetMpeg* video = *it;
        std::unique_lock<std::mutex> decode(video->m_decodeLock, std::try_to_lock);
        if (now - video->m_lastDecode < idle || !decode.owns_lock()) {
            ++it;
            continue;
        }
        {
            std::lock_guard<std::mutex> info(video->m_infoLock); // a load may be putting in a new record
            MpegInClose(video->m_record);
        }
        it = open.erase(it);
        ++closed;
    }
    return closed;
}

bool CAssetMpeg::NextIdleClose(std::chrono::steady_clock::duration idle, std::chrono::steady_clock::time_point& due)
{
    std::lock_guard<std::mutex> guard(OpenDecodersLock());
    const std::vector<CAssetMpeg*>& open = OpenDecoders();
    if (open.empty())
        return false;
    auto earliest = open.front()->m_lastDecode;
    for (const CAssetMpeg* video : open)
        earliest = std::min(earliest, video->m_lastDecode);
    due = earliest + idle;
    return true;
}

CAssetInterface* CAssetMpeg::GetInterface(DWORD id)
{
    if (id == ASSET_CAP_MPEG_VIDEO)
        return &m_video;
    if (id == ASSET_CAP_AUDIO_INFO)
        return &m_audio;
    if (id == ASSET_CAP_IMAGE)
        return &m_image;
    return nullptr;
}

CString CAssetMpeg::GetReadPath() const
{
    return GetPath();
}

bool CAssetMpeg::GetIndexPaths(CString& vnf, CString& anf, CString& inf) const
{
    vnf.Empty();
    anf.Empty();
    inf.Empty();
    // A zip member's copy is extracted afresh by each run, so its change time
    // is new each time: its side files are named by the archive's identity
    // and the copy's name, which the archive's identity and the member make.
    const CString path = GetPath();
    const CString read = GetReadPath();
    if (read.IsEmpty())
        return false;
    const LPCTSTR member = read == path ? nullptr : read.GetString();
    CString name;
    for (UINT seed = 0; seed < kIndexSeeds && name.IsEmpty(); ++seed) {
        CString digest;
        if (!GetFileDigest(path, digest, seed, member))
            return false;
        if (!IsIndexNameRetired(digest))
            name = digest;
    }
    CString folder;
    if (name.IsEmpty() || !CGlobal::Instance().GetFolder(CGlobal::FOLDER_CACHE, folder))
        return false;
    vnf = folder + name + u".vnf";
    anf = folder + name + u".anf";
    inf = folder + name + u".inf";
    return true;
}

MpegStreamRecord* CAssetMpeg::NewRecord(bool quickOpen) const
{
    MpegStreamRecord* record = MpegInCreate(0, 0);
    if (record == nullptr)
        return nullptr;
    record->progress = &IndexProgressCallback;
    record->quickOpen = quickOpen ? 1 : 0;
    record->decodeEnabled = 1;
    record->mpeg2 = 1;
    const CString path = GetReadPath();
    record->fileName = path.ToUtf8();
    record->accessMode = 3;
    ULONGLONG size = 0;
    if (FileSize(path, size)) {
        record->useFileCallbacks = 1;
        record->fileSize = static_cast<int64_t>(size);
        record->openFile = &OpenFileCallback;
        record->seekFile = &SeekFileCallback;
        record->readFile = &ReadFileCallback;
        record->closeFile = &CloseFileCallback;
        record->widePath = path.Str();
    }
    return record;
}

void CAssetMpeg::FreeRecord(MpegStreamRecord*& record)
{
    if (record != nullptr) {
        MpegInClose(record);
        MpegInFree(record);
        record = nullptr;
    }
}

bool CAssetMpeg::LoadIndexFiles(const CString& vnf, MpegStreamRecord* record, CMpgAudioInfoList* list,
                                const CString& anf, const CString& inf)
{
    if (record != nullptr) {
        if (MpegInLoadIndex(record, 0, vnf.ToUtf8().c_str(), 1) != 0)
            return false;
        CFile file;
        if (file.Open(inf, CFile::modeRead | CFile::shareDenyWrite)) {
            try {
                std::vector<std::uint8_t> image(MPEG_STREAM_RECORD_SIZE);
                if (file.Read(image.data(), static_cast<UINT>(image.size())) == image.size())
                    MpegInApplyRecordImage(record, image.data(), image.size()); // a bad image is ignored
            } catch (const CFileException&) {
            }
        }
    }
    if (list != nullptr) {
        CFile file;
        if (!file.Open(anf, CFile::modeRead | CFile::shareDenyWrite))
            return false;
        try {
            CArchive ar(&file, CArchive::load);
            ReadAudioSideFile(ar, *list);
        } catch (...) {
            list->clear();
            return false;
        }
    }
    return true;
}

bool CAssetMpeg::WriteSideFiles(const CString& vnf, const CString& anf, const CString& inf, bool videoFromSide,
                                bool audioFromSide)
{
    bool ok = true;
    if (!videoFromSide && m_record->hasVideo) {
        int saved = 0;
        {
            // Reading the index moves its cached blocks: not beside a decode of the same record.
            std::lock_guard<std::mutex> decode(m_decodeLock);
            saved = MpegInSaveIndex(m_record, 0, vnf.ToUtf8().c_str());
        }
        if (saved != 0) {
            DeleteFileQuietly(vnf);
            ok = false;
        } else if (!inf.IsEmpty()) {
            std::vector<std::uint8_t> image(MPEG_STREAM_RECORD_SIZE);
            MpegInWriteRecordImage(*m_record, image.data());
            CFile file;
            try {
                if (!file.Open(inf, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite))
                    throw CFileException(CFileException::genericException);
                file.Write(image.data(), static_cast<UINT>(image.size()));
                file.Close();
            } catch (const CFileException&) {
                file.Abort();
                DeleteFileQuietly(vnf);
                DeleteFileQuietly(inf);
                ok = false;
            }
        }
    }
    if (!audioFromSide && !m_audioList.empty()) {
        CFile file;
        if (file.Open(anf, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite)) {
            try {
                CArchive ar(&file, CArchive::store);
                WriteAudioSideFile(ar, m_audioList);
                ar.Close();
                file.Close();
            } catch (...) {
                file.Abort();
                ok = false;
            }
        }
    }
    return ok;
}

int CAssetMpeg::Load()
{
    // Under the load lock, so only this thread can be inside already: a
    // request served by the modal loop of this video's own index box. It
    // never starts a second index of the same object; the first one installs
    // its record when it is done.
    if (m_loading)
        return ASSET_IS_LOCKED;
    m_loading = true;
    const int result = LoadFile();
    m_loading = false;
    return result;
}

int CAssetMpeg::LoadFile()
{
    const CString path = GetReadPath();
    CString vnf, anf, inf;
    GetIndexPaths(vnf, anf, inf);
    bool videoPresent = false;
    bool audioPresent = false;
    if (!vnf.IsEmpty() && !anf.IsEmpty()) {
        ULONGLONG size = 0;
        videoPresent = FileSize(vnf, size) && size > 0;
        audioPresent = FileSize(anf, size);
    }
    bool sideFiles = videoPresent || audioPresent;

    MpegStreamRecord* record = NewRecord(!m_indexRequested && !sideFiles);
    if (record == nullptr) {
        Unload();
        return OUT_OF_MEM;
    }
    CMpgAudioInfoList list;
    bool videoKnown = false;
    bool audioKnown = false;
    if (sideFiles) {
        if (!LoadIndexFiles(vnf, videoPresent ? record : nullptr, audioPresent ? &list : nullptr, anf, inf)) {
            if (videoPresent) {
                FreeRecord(record);
                record = NewRecord(!m_indexRequested);
                if (record == nullptr)
                    return OUT_OF_MEM;
            }
            list.clear();
            // Unusable side files go; when they cannot, their name is retired for good.
            bool retired = false;
            for (const CString& file : {videoPresent ? vnf : CString(), videoPresent ? inf : CString(),
                                        audioPresent ? anf : CString()}) {
                if (file.IsEmpty())
                    continue;
                try {
                    if (CPathString(file).FileExists())
                        CFile::Remove(file);
                } catch (const CFileException&) {
                    retired = true;
                }
            }
            if (retired) {
                const CString base = CPathString(vnf).GetFileName();
                RetireIndexName(base.Left(base.GetLength() - 4)); // without ".vnf"
                GetIndexPaths(vnf, anf, inf);
            }
            videoPresent = audioPresent = sideFiles = false;
        } else {
            videoKnown = videoPresent;
            audioKnown = audioPresent ||
                         record->mpegAudioStreams + record->ac3AudioStreams + record->pcmAudioStreams < 1;
            if (videoKnown && audioKnown)
                m_indexRequested = true;
        }
    }

    if (!videoKnown || !audioKnown) {
        if (m_indexRequested) {
            CMpegIndexTask job;
            job.path = path;
            job.record = videoKnown ? nullptr : record;
            job.list = audioKnown ? nullptr : &list;
            // Only an index the user asked for just now, on the interface
            // thread, shows its box; a worker indexes on its own thread. A file
            // read again after it changed on disk, or after the cache let it
            // go, is indexed where it is asked for, with no box to take the
            // keyboard from a field being typed into and no modal loop to
            // serve other requests under the locks its caller holds; the keys
            // typed meanwhile wait in the queue.
            if (m_indexAsked && t_indexBoxes == 0 && HasMpegIndexDisplay()) {
                CString name;
                GetFileName(name);
                CString caption;
                caption.Format(CResString(267), static_cast<LPCTSTR>(name));
                ++t_indexBoxes;
                GetMpegIndexRunner().RunJob(job, caption, false);
                --t_indexBoxes;
            } else {
                job.RunHere();
            }
            if (job.result != 0) {
                // A request just made fails, and may be made again. A file
                // read again may be caught half written by the program that
                // writes it: it keeps its request, so its next read (once it
                // settles) indexes it again, still with no box.
                if (m_indexAsked)
                    m_indexRequested = false;
                FreeRecord(record);
                return MPEG_INDEX_FAIL;
            }
        } else {
            if (!videoKnown && MpegInOpen(record, record->fileName.c_str()) != 0) {
                FreeRecord(record);
                return MPEG_INDEX_FAIL;
            }
            if (!audioKnown && record->mpegAudioStreams + record->ac3AudioStreams + record->pcmAudioStreams >= 1) {
                if (ScanAudioStreams(path, kQuickAudioScan, list, nullptr) != 0) {
                    // The file then counts as having no audio.
                    record->mpegAudioStreams = record->ac3AudioStreams = record->pcmAudioStreams = 0;
                    record->hasAudio = 0;
                }
            }
        }
    }

    // Install the new record; a decode on another thread uses the old one
    // and its frame target until then.
    {
        std::lock_guard<std::mutex> decode(m_decodeLock);
        {
            std::lock_guard<std::mutex> guard(m_infoLock);
            FreeRecord(m_record);
            m_record = record;
            m_audioList = std::move(list);
            m_info = *record;
            m_hasInfo = true;
        }
        if (!m_target)
            m_target = std::make_unique<MpegFrameTarget>();
        m_target->width = m_record->width;
        m_target->height = m_record->height;
        m_target->format = m_record->targetFormat;
        m_target->stride = -4 * m_record->width;
        m_record->frameTarget = m_target.get();
    }

    if (m_indexRequested && !vnf.IsEmpty() && !anf.IsEmpty()) {
        if (!WriteSideFiles(vnf, anf, inf, videoKnown, audioKnown))
            ReportSideFileError(GetPath());
    }
    return 0;
}

void CAssetMpeg::Unload()
{
    if (m_loading)
        return; // the load under way replaces the record and the target
    std::lock_guard<std::mutex> decode(m_decodeLock);
    ForgetDecoder();
    FreeRecord(m_record);
    m_target.reset();
}

void CAssetMpeg::Forget()
{
    {
        std::lock_guard<std::mutex> guard(m_infoLock);
        m_hasInfo = false;
        m_info = MpegStreamInfo();
        m_audioList.clear();
        m_starts.clear();
        m_startsRead = false;
        m_timesRead = false;
        ++m_startsGeneration;
        m_subpicturesKnown = false;
        m_subpictureStreams = 0;
    }
    std::lock_guard<std::mutex> guard(m_keyLock);
    m_keyFrames = KeyFrames();
}

bool CAssetMpeg::EnsureInfo(int& code)
{
    {
        std::lock_guard<std::mutex> guard(m_infoLock);
        if (m_hasInfo)
            return true;
    }
    CAssetLock lock(this);
    if (!lock.IsLocked()) {
        code = lock.GetStatus();
        return false;
    }
    std::lock_guard<std::mutex> guard(m_infoLock);
    if (!m_hasInfo) {
        code = MPEG_COMPLIANT_VID_FAIL;
        return false;
    }
    return true;
}

// ---- CMpegVideo ----------------------------------------------------------------------

CAsset* CMpegVideo::GetAsset() const
{
    return &m_asset;
}

int CMpegVideo::SetIndexRequested(bool requested)
{
    CAssetLock lock(&m_asset);
    if (!lock.IsLocked())
        return lock.GetStatus();
    // The flag is looked at under the load lock: a request made while
    // another thread indexes the video waits for that index and finds it
    // done, rather than going on with the first look's information.
    CSingleLock load(&m_asset.GetLoadLock(), TRUE);
    if (m_asset.m_indexRequested == requested)
        return 0;
    m_asset.m_indexRequested = requested;
    m_asset.m_indexAsked = true;
    const int result = m_asset.Load();
    m_asset.m_indexAsked = false;
    return result;
}

bool CMpegVideo::IsIndexRequested() const
{
    return m_asset.m_indexRequested;
}

bool CMpegVideo::HasVideo()
{
    int code = 0;
    return m_asset.EnsureInfo(code) && m_asset.m_info.hasVideo != 0;
}

int CMpegVideo::GetDamagedCount()
{
    int code = 0;
    return m_asset.EnsureInfo(code) ? m_asset.m_info.damagedPictures : 0;
}

int CMpegVideo::GetUnusedCount()
{
    int code = 0;
    return m_asset.EnsureInfo(code) ? UnusedPictures(m_asset.m_info) : 0;
}

bool CMpegVideo::IsWhollyDamaged()
{
    int code = 0;
    const int unused = GetUnusedCount();
    return unused > 0 && unused >= GetFileFrameCount(code);
}

bool CMpegVideo::GetWholePart(int& frames, CString& seconds)
{
    const int unused = GetUnusedCount();
    if (unused <= 0)
        return false;
    int code = 0;
    frames = std::max(GetFrameCount(code), 0);
    seconds = Seconds(frames, GetPlaybackFrameRate(code));
    return true;
}

bool CMpegVideo::GetFormatChange(CString& seconds, CString& what)
{
    constexpr UINT kAspectChangeText = 643;
    constexpr UINT kSizeChangeText = 644;
    constexpr UINT kRateChangeText = 645;
    int code = 0;
    if (!m_asset.EnsureInfo(code) || m_asset.m_info.formatChangeAt <= 0)
        return false;
    const MpegStreamInfo& info = m_asset.m_info;
    seconds = Seconds(info.formatChangeAt, info.playbackFrameRate);
    what.Empty();
    CString part;
    auto add = [&] {
        what += (what.IsEmpty() ? CString() : CString(u", ")) + part;
    };
    if (info.changedWidth != info.width || info.changedHeight != info.height) {
        part.Format(CResString(kSizeChangeText), info.width, info.height, info.changedWidth, info.changedHeight);
        add();
    }
    if (info.changedAspectCode != info.aspectCode) {
        part.Format(CResString(kAspectChangeText), AspectName(info.aspectCode).GetString(),
                    AspectName(info.changedAspectCode).GetString());
        add();
    }
    if (info.changedFrameRate != info.frameRate) {
        part.Format(CResString(kRateChangeText), RateName(info.frameRate).GetString(),
                    RateName(info.changedFrameRate).GetString());
        add();
    }
    return true;
}

CString CMpegVideo::DescribeUsedPart(LPCTSTR path, LPCTSTR owner, bool menu)
{
    constexpr UINT kFileCutText = 671;
    constexpr UINT kTrackVideoCutText = 672;
    constexpr UINT kMenuVideoCutText = 673;
    constexpr UINT kFileChangeText = 640;
    constexpr UINT kTrackVideoChangeText = 641;
    constexpr UINT kMenuVideoChangeText = 642;
    int whole = 0;
    CString seconds;
    if (!GetWholePart(whole, seconds))
        return CString();
    const LPCTSTR file = path ? path : u"";
    CString at;
    CString what;
    CString text;
    if (GetFormatChange(at, what)) {
        if (owner)
            text.Format(CResString(menu ? kMenuVideoChangeText : kTrackVideoChangeText), file, owner, at.GetString(),
                        what.GetString(), whole, seconds.GetString());
        else
            text.Format(CResString(kFileChangeText), file, at.GetString(), what.GetString(), whole,
                        seconds.GetString());
    } else if (owner) {
        text.Format(CResString(menu ? kMenuVideoCutText : kTrackVideoCutText), file, owner, whole,
                    seconds.GetString());
    } else {
        text.Format(CResString(kFileCutText), file, whole, seconds.GetString());
    }
    return text;
}

bool CMpegVideo::IsMultiplexed()
{
    int code = 0;
    return m_asset.EnsureInfo(code) && (m_asset.m_info.streamType == 1 || m_asset.m_info.streamType == 2);
}

std::uint32_t CMpegVideo::GetSubpictureStreams()
{
    if (!IsMultiplexed())
        return 0;
    {
        std::lock_guard<std::mutex> guard(m_asset.m_infoLock);
        if (m_asset.m_subpicturesKnown)
            return m_asset.m_subpictureStreams;
    }
    // Read outside the lock: a long file takes a while, and two first askers at once only
    // read it twice. A file that breaks off or goes bad part way keeps what came before.
    std::uint32_t mask = 0;
    ScanSubpictureStreams(m_asset.GetReadPath().GetString(), mask);
    std::lock_guard<std::mutex> guard(m_asset.m_infoLock);
    m_asset.m_subpictureStreams = mask;
    m_asset.m_subpicturesKnown = true;
    return mask;
}

bool CMpegVideo::IsMpeg2()
{
    int code = 0;
    if (!m_asset.EnsureInfo(code))
        return true;
    const MpegStreamInfo& info = m_asset.m_info;
    return info.streamType == 2 || (info.streamType == 0 && info.mpeg2 == 1);
}

bool CMpegVideo::IsPal()
{
    int code = 0;
    return m_asset.EnsureInfo(code) && m_asset.m_info.frameRate == 25.0;
}

bool CMpegVideo::IsWide()
{
    int code = 0;
    return m_asset.EnsureInfo(code) && m_asset.m_info.aspectCode == 3;
}

int CMpegVideo::GetSize(int& width, int& height)
{
    int code = 0;
    if (!m_asset.EnsureInfo(code))
        return code;
    width = m_asset.m_info.width;
    height = m_asset.m_info.height;
    return 0;
}

CString CMpegVideo::GetVideoFormatName() const
{
    return CString::FromUtf8(MpegInVideoFormatName(m_asset.GetReadPath().ToUtf8().c_str()).c_str());
}

int CMpegVideo::CheckCompliance(int& code)
{
    code = 0;
    if (!m_asset.EnsureInfo(code))
        return MPEG_COMPLIANT_VID_FAIL;
    const MpegStreamInfo& info = m_asset.m_info;
    if (info.streamKind == 1 || info.streamKind == 4)
        return 0;
    if (!info.hasVideo)
        return MPEG_COMPLIANT_VID_NOVID;
    // Sizes and rates matter only for MPEG video: the format comes first.
    if (info.streamKind == 3)
        return MPEG_COMPLIANT_VID_FORMAT;
    const bool ntsc = IsNtscRate(info.frameRate);
    const bool pal = info.frameRate == 25.0;
    const int w = info.width;
    const int h = info.height;
    // A DVD height belongs to one system. At the other system's rate the size is what
    // does not fit; at a rate of neither (film at 23.976 without pulldown, 50 or 60
    // pictures a second) the rate is.
    const auto systemOfHeight = [ntsc, pal](bool ntscHeight) {
        if (ntscHeight ? ntsc : pal)
            return 0;
        if (!ntsc && !pal)
            return static_cast<int>(MPEG_COMPLIANT_VID_BADRATE);
        return static_cast<int>(ntscHeight ? MPEG_COMPLIANT_VID_BADRES_PAL : MPEG_COMPLIANT_VID_BADRES_NTSC);
    };
    if (w == 352) {
        if (h == 240 || h == 480 || h == 288 || h == 576) {
            if (const int fault = systemOfHeight(h == 240 || h == 480))
                return fault;
        } else {
            return MPEG_COMPLIANT_VID_BADRES;
        }
        if ((h == 480 || h == 576) && !IsMpeg2())
            return MPEG_COMPLIANT_VID_BADRES_MPEG1;
        if (info.aspectCode == 3 || info.aspectCode == 6)
            return MPEG_COMPLIANT_VID_352_WIDESCR;
    } else if (w == 704 || w == 720) {
        if (h == 480 || h == 576) {
            if (const int fault = systemOfHeight(h == 480))
                return fault;
        } else {
            return MPEG_COMPLIANT_VID_BADRES;
        }
        if (!IsMpeg2())
            return MPEG_COMPLIANT_VID_BADRES_MPEG1;
    } else {
        return MPEG_COMPLIANT_VID_BADRES;
    }
    if (!info.hasGopHeader)
        return MPEG_COMPLIANT_VID_NOGOP;
    if (info.longestGop >= (pal ? 16 : 19))
        return MPEG_COMPLIANT_VID_HIGHGOP;
    if (!info.hasSequenceHeader)
        return MPEG_COMPLIANT_VID_NOSEQ;
    if (IsMpeg2() ? info.vbvSize != 112 : info.vbvSize > 20)
        return MPEG_COMPLIANT_VID_WRONG_VBVSIZE;
    if (info.bitRate > 9800000.0)
        return MPEG_COMPLIANT_VID_HIGHBITRATE;
    return 0;
}

bool CMpegVideo::CheckCompatibility(DWORD flags, int& code)
{
    code = 0;
    if (!m_asset.EnsureInfo(code))
        return false;
    const MpegStreamInfo& info = m_asset.m_info;
    if (!info.hasVideo || (flags & 0x1) == 0)
        return true;
    const bool every = (flags & 0x7FE) == 0;
    const int w = info.width;
    const int h = info.height;
    const bool dvdHeight = h == 576 || h == 480;
    const bool cifHeight = h == 288 || h == 240;
    const bool pal = info.frameRate == 25.0;
    const bool ntsc = info.frameRate == 30000.0 / 1001.0;
    if ((every || (flags & 0x4)) && info.mpeg2 == 0) {
        code = MPEG_INCOMPAT_EXPECT_MPEG2;
        return false;
    }
    if (every) {
        // Checking everything asks for some DVD form: PAL or NTSC, one of the DVD sizes,
        // 4:3 or 16:9. The alternatives of each group cannot all hold at once.
        if (!pal && !ntsc) {
            code = MPEG_INCOMPAT_EXPECT_PAL;
            return false;
        }
        const bool size = ((w == 720 || w == 704 || w == 352) && dvdHeight) || (w == 352 && cifHeight);
        if (!size) {
            code = MPEG_INCOMPAT_EXPECT_RES;
            return false;
        }
        if (info.aspectCode != 2 && info.aspectCode != 3) {
            code = MPEG_INCOMPAT_EXPECT_ASP;
            return false;
        }
        return true;
    }
    struct Check {
        DWORD bit;
        bool passes;
        int failure;
    } const checks[] = {
        {0x8, pal, MPEG_INCOMPAT_EXPECT_PAL},
        {0x10, ntsc, MPEG_INCOMPAT_EXPECT_NTSC},
        {0x20, w == 720 && dvdHeight, MPEG_INCOMPAT_EXPECT_RES},
        {0x40, w == 704 && dvdHeight, MPEG_INCOMPAT_EXPECT_RES},
        {0x80, w == 352 && dvdHeight, MPEG_INCOMPAT_EXPECT_RES},
        {0x100, w == 352 && cifHeight, MPEG_INCOMPAT_EXPECT_RES},
        {0x200, info.aspectCode == 2, MPEG_INCOMPAT_EXPECT_ASP},
        {0x400, info.aspectCode == 3, MPEG_INCOMPAT_EXPECT_ASP},
    };
    for (const Check& check : checks) {
        if ((flags & check.bit) && !check.passes) {
            code = check.failure;
            return false;
        }
    }
    return true;
}

int CMpegVideo::GetIndexableCount(int& code)
{
    return m_asset.EnsureInfo(code) ? m_asset.m_info.indexableCount : -1;
}

int CMpegVideo::GetFrameCount(int& code)
{
    const int pictures = GetFileFrameCount(code);
    return pictures < 0 ? pictures : std::max(pictures - GetUnusedCount(), 0);
}

int CMpegVideo::GetFileFrameCount(int& code)
{
    return m_asset.EnsureInfo(code) ? m_asset.m_info.pictureCount : -1;
}

double CMpegVideo::GetPlaybackFrameRate(int& code)
{
    return m_asset.EnsureInfo(code) ? m_asset.m_info.playbackFrameRate : -1.0;
}

double CMpegVideo::GetBitRate(int& code)
{
    return m_asset.EnsureInfo(code) ? m_asset.m_info.bitRate : 0.0;
}

int CMpegVideo::GetKeyFrames(std::vector<int>& list)
{
    if (!m_asset.m_indexRequested)
        return MPEG_NOT_INDEXED;
    CAssetLock lock(&m_asset);
    if (!lock.IsLocked())
        return lock.GetStatus();
    CString vnf, anf, inf;
    if (!m_asset.GetIndexPaths(vnf, anf, inf))
        return MPEG_NO_INDEX_FILE;
    const MpegStreamRecord* record = m_asset.m_record;
    const int pictures = record != nullptr ? record->pictureCount : 0;
    struct stat st {};
    const bool known = ::stat(vnf.ToUtf8().c_str(), &st) == 0;
    CAssetMpeg::KeyFrames& kept = m_asset.m_keyFrames;
    const auto same = [&] {
        return known && kept.path == vnf && kept.device == st.st_dev && kept.inode == st.st_ino
               && kept.size == st.st_size && kept.seconds == st.st_mtim.tv_sec
               && kept.nanoseconds == st.st_mtim.tv_nsec && kept.pictures == pictures;
    };
    std::lock_guard<std::mutex> guard(m_asset.m_keyLock);
    int code = 0;
    if (same()) {
        list = kept.list;
    } else {
        CFile file;
        if (!file.Open(vnf, CFile::modeRead | CFile::shareDenyWrite))
            return MPEG_NO_INDEX_FILE;
        code = ReadKeyPictures(file, pictures, list);
        kept = CAssetMpeg::KeyFrames();
        if (code == 0 && known) {
            kept.path = vnf;
            kept.device = st.st_dev;
            kept.inode = st.st_ino;
            kept.size = st.st_size;
            kept.seconds = st.st_mtim.tv_sec;
            kept.nanoseconds = st.st_mtim.tv_nsec;
            kept.pictures = pictures;
            kept.list = list;
        }
    }
    // Key pictures of the part not used (after a cut or a change of format) are no place to
    // start a chapter or to go to: the list stops where the used part ends.
    const int used = record != nullptr ? pictures - UnusedPictures(*record) : 0;
    list.erase(std::remove_if(list.begin(), list.end(), [used](int key) { return key >= used; }), list.end());
    return code;
}

template <class TopRow>
int CMpegVideo::Decode(int index, TopRow topRow, bool streamed)
{
    CAssetLock lock(&m_asset);
    if (!lock.IsLocked())
        return lock.GetStatus();
    std::lock_guard<std::mutex> decode(m_asset.m_decodeLock);
    MpegStreamRecord* record = m_asset.m_record;
    if (record == nullptr || !record->hasVideo || !m_asset.m_target)
        return MPEG_NO_VIDEO;
    // The top row of the bottom-up rows; the layer's rows go upwards in memory from it.
    BYTE* top = topRow(record->width, record->height);
    if (!top)
        return MPEG_READ_FAIL;
    m_asset.m_target->destination = top;
    m_asset.m_target->streamed = streamed ? 1 : 0;
    m_asset.NoteDecoderUsed();
    switch (MpegInDecodeFrame(record, index)) {
    case 0:
        return 0;
    case 2:
        return MPEG_EOF;
    default:
        return MPEG_READ_FAIL;
    }
}

int CMpegVideo::DecodeFrame(int index, PLBmp& bitmap)
{
    return Decode(index, [&bitmap](int width, int height) {
        if (bitmap.GetWidth() != width || bitmap.GetHeight() != height || bitmap.GetBitsPerPixel() != 32)
            bitmap.Create(width, height, 32, true);
        return bitmap.GetLineArray()[0];
    });
}

int CMpegVideo::DecodeFrameInto(int index, BYTE* bits, int width, int height, bool streamed)
{
    return Decode(
        index,
        [=](int videoWidth, int videoHeight) -> BYTE* {
            if (!bits || width != videoWidth || height != videoHeight || width <= 0 || height <= 0)
                return nullptr;
            return bits + static_cast<std::size_t>(height - 1) * static_cast<std::size_t>(width) * 4;
        },
        streamed);
}

int CMpegVideo::GetDisplaySize(int& width, int& height)
{
    int code = 0;
    if (!m_asset.EnsureInfo(code))
        return code;
    height = m_asset.m_info.height;
    width = m_asset.m_info.aspectCode == 3 ? height * 16 / 9 : height * 4 / 3;
    return 0;
}

int CMpegVideo::GetPosterImage(PLBmp& bitmap, const PLFilter* filter)
{
    int width = 0;
    int height = 0;
    if (const int code = GetDisplaySize(width, height); code != 0)
        return code;
    int code = 0;
    const int pictures = GetFrameCount(code);
    int poster = CGlobal::Instance().GetSettingInt(CGlobal::SETTING_POSTERFRAME);
    // A setting past the last picture (or below the first) shows the first.
    if (poster < 0 || poster >= pictures)
        poster = 0;
    PLDIBSection picture;
    if (const int decoded = DecodeFrame(poster, picture); decoded != 0)
        return decoded;
    try {
        CFilterResizeStretch(width, height).Apply(&picture, &bitmap);
        if (filter != nullptr)
            filter->ApplyInPlace(&bitmap);
    } catch (const PLTextException&) {
        return IMAGE_LIB_ERR;
    }
    return 0;
}

// ---- CAudioInfoMpeg ------------------------------------------------------------------

CAsset* CAudioInfoMpeg::GetAsset() const
{
    return &m_asset;
}

bool CAudioInfoMpeg::Stream(int stream, CMpgAudioInfo& out)
{
    int code = 0;
    if (!m_asset.EnsureInfo(code))
        return false;
    std::lock_guard<std::mutex> guard(m_asset.m_infoLock);
    if (stream < 0 || stream >= static_cast<int>(m_asset.m_audioList.size()))
        return false;
    const CMpgAudioInfo& info = *m_asset.m_audioList[static_cast<std::size_t>(stream)];
    out = CMpgAudioInfo(info.m_format, info.m_channels, info.m_rate, info.m_kbps, info.m_bits, info.m_streamId,
                        info.m_subId, 0);
    out.m_length = info.m_length;
    return true;
}

int CAudioInfoMpeg::CheckDvdAudio(int stream)
{
    CMpgAudioInfo info;
    if (!Stream(stream, info))
        return MPEG_COMPLIANT_AUD_UNSUPP;
    if (info.m_format == AUDIO_MPEG_L1 || info.m_format == AUDIO_MPEG_L3)
        return MPEG_COMPLIANT_AUD_MPA_LAYER;
    if (info.m_format != AUDIO_LPCM && info.m_format != AUDIO_AC3 && info.m_format != AUDIO_MPEG_L2)
        return MPEG_COMPLIANT_AUD_UNSUPP;
    if (info.m_rate == 48000 || (info.m_format == AUDIO_LPCM && info.m_rate == 96000))
        return 0;
    return MPEG_COMPLIANT_AUD_BAD_SAMPRATE;
}

int CAudioInfoMpeg::CheckLayer2At44100(int stream)
{
    CMpgAudioInfo info;
    if (!Stream(stream, info))
        return MPEG_COMPLIANT_AUD_UNSUPP;
    if (info.m_format == AUDIO_MPEG_L1 || info.m_format == AUDIO_MPEG_L3)
        return MPEG_COMPLIANT_AUD_MPA_LAYER;
    if (info.m_format == AUDIO_MPEG_L2)
        return info.m_rate == 44100 ? 0 : MPEG_COMPLIANT_AUD_BAD_SAMPRATE;
    return MPEG_COMPLIANT_AUD_UNSUPP;
}

int CAudioInfoMpeg::GetStreamCount()
{
    int code = 0;
    if (!m_asset.EnsureInfo(code))
        return 0;
    std::lock_guard<std::mutex> guard(m_asset.m_infoLock);
    return static_cast<int>(m_asset.m_audioList.size());
}

int CAudioInfoMpeg::GetChannels(int stream)
{
    CMpgAudioInfo info;
    return Stream(stream, info) ? info.m_channels : 0;
}

int CAudioInfoMpeg::GetType(int stream)
{
    CMpgAudioInfo info;
    return Stream(stream, info) ? info.m_format : 0;
}

std::int64_t CAudioInfoMpeg::GetSampleCount(int stream)
{
    CMpgAudioInfo info;
    return Stream(stream, info) ? info.m_length : -1;
}

int CAudioInfoMpeg::GetSampleRate(int stream)
{
    CMpgAudioInfo info;
    return Stream(stream, info) ? info.m_rate : -1;
}

double CAudioInfoMpeg::GetBitRate(int stream)
{
    CMpgAudioInfo info;
    return Stream(stream, info) ? info.m_kbps : -1.0;
}

int CAudioInfoMpeg::GetBitsPerSample(int stream)
{
    CMpgAudioInfo info;
    return Stream(stream, info) ? info.m_bits : 0;
}

void CAudioInfoMpeg::GetStreamIds(int stream, int& id, int& subId)
{
    CMpgAudioInfo info;
    if (Stream(stream, info)) {
        id = info.m_streamId;
        subId = info.m_subId;
    } else {
        id = -1;
        subId = -1;
    }
}

std::vector<CStreamStart> CAudioInfoMpeg::ReadStarts(bool wholeFile)
{
    std::vector<CStreamStart> starts;
    unsigned generation = 0;
    {
        std::lock_guard<std::mutex> guard(m_asset.m_infoLock);
        if (m_asset.m_timesRead || (!wholeFile && m_asset.m_startsRead))
            return m_asset.m_starts;
        generation = m_asset.m_startsGeneration;
        for (const auto& each : m_asset.m_audioList)
            starts.push_back({each->m_streamId, each->m_subId, each->m_kbps});
    }
    // Read outside the lock: other readers of the information go on meanwhile.
    const int code = wholeFile ? ScanStreamTimes(m_asset.GetReadPath(), starts, nullptr)
                               : ScanStreamStarts(m_asset.GetReadPath(), kStreamStartScan, starts);
    if (code != 0)
        starts.clear();
    std::lock_guard<std::mutex> guard(m_asset.m_infoLock);
    if (generation == m_asset.m_startsGeneration && !m_asset.m_timesRead) {
        m_asset.m_starts = starts;
        m_asset.m_startsRead = true;
        m_asset.m_timesRead = wholeFile && code == 0;
    }
    return starts;
}

const CStreamStart* CAudioInfoMpeg::FindStart(const std::vector<CStreamStart>& starts, int stream)
{
    CMpgAudioInfo info;
    if (!Stream(stream, info))
        return nullptr;
    for (const CStreamStart& start : starts)
        if (start.found && start.streamId == info.m_streamId && start.subId == info.m_subId)
            return &start;
    return nullptr;
}

std::int64_t CAudioInfoMpeg::GetStartTicks(int stream)
{
    const std::vector<CStreamStart> starts = ReadStarts(false);
    const CStreamStart* start = FindStart(starts, stream);
    return start ? start->ticks : 0;
}

CSoundTimes CAudioInfoMpeg::GetSoundTimes(int stream)
{
    const std::vector<CStreamStart> starts = ReadStarts(true);
    CSoundTimes times;
    const CStreamStart* start = FindStart(starts, stream);
    times.found = start != nullptr;
    if (start) {
        times.start = start->ticks;
        times.breaks = start->breaks;
    }
    return times;
}

// ---- CAssetMpegZip -------------------------------------------------------------------

CAssetMpegZip::~CAssetMpegZip()
{
    DeleteFileQuietly(m_extractPath);
}

void CAssetMpegZip::Forget()
{
    DeleteFileQuietly(m_extractPath);
    m_extractPath.Empty();
    CAssetMpeg::Forget();
}

int CAssetMpegZip::Load()
{
    if (m_extractPath.IsEmpty()) {
        if (const int code = ExtractMember(); code != 0)
            return code;
    }
    return CAssetMpeg::Load();
}

int CAssetMpegZip::ExtractMember()
{
    std::vector<std::uint8_t> buffer;
    if (const int code = ReadMember(buffer); code != 0)
        return code;
    if (const int code = WriteExtractedCopy(GetManager(), GetToken(), buffer, m_extractPath); code != 0)
        return code;
    // The copy takes the archive's time, as a file unpacked from it does (its side files are
    // named by the archive: GetIndexPaths).
    std::error_code error;
    const auto time = std::filesystem::last_write_time(GetPath().ToUtf8(), error);
    if (!error)
        std::filesystem::last_write_time(m_extractPath.ToUtf8(), time, error);
    return 0;
}
