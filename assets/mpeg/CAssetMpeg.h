#pragma once
// CAssetMpeg: a video file of the project (mpg, mpeg, m2v, m1v, mpv, vob, avi, mov, mp4)
// opened through the MPEG input layer. It keeps what the layer found (the stream record and
// a private copy of its information that survives unloading), lists the audio streams,
// indexes the file on request, keeps three side files per video in the cache folder (named
// by the file's identity digest) so the next load need not scan again, decodes single
// pictures and checks the video against the DVD-Video rules. Capabilities: CMpegVideo (0x1),
// CAudioInfo (0x800) and CImageSource (0x40000, the poster picture at the display size).

#include "assets/core/AssetZipMember.h"
#include "assets/core/CAsset.h"
#include "assets/loaders/CAssetImage.h"
#include "assets/loaders/CAudioInfo.h"
#include "assets/mpeg/CMpgAudioInfo.h"
#include "assets/mpeg/StreamStarts.h"
#include "platform/mpeg/input/MpegInput.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CAssetMpeg;
class PLBmp;
class PLFilter;

class CMpegVideo : public CAssetInterface {
public:
    explicit CMpegVideo(CAssetMpeg& asset) : m_asset(asset) {}
    CAsset* GetAsset() const override;
    /// Stores the flag and loads again when it changed; the lock's or Load's code.
    virtual int SetIndexRequested(bool requested);
    virtual bool IsIndexRequested() const;
    virtual bool HasVideo();
    virtual bool IsMultiplexed();
    /// The DVD subpicture streams of a multiplexed file (bit n: stream n), which a disc
    /// built from it leaves out. The whole file is read the first time it is asked (headers
    /// only), and the answer kept until the file is forgotten; 0 for an elementary stream
    /// or a file that cannot be read through.
    std::uint32_t GetSubpictureStreams();
    virtual bool IsMpeg2();
    virtual bool IsPal();
    virtual bool IsWide();
    virtual int GetSize(int& width, int& height);
    /// The compliance code (0, 317 to 328, 333, 334); code receives a failure to get the information.
    virtual int CheckCompliance(int& code);
    /// The format of the file's video as the media library names it; empty when unknown.
    CString GetVideoFormatName() const;
    /// True when the video meets the flags' requirements; code 0 or 301 to 305.
    virtual bool CheckCompatibility(DWORD flags, int& code);
    virtual int GetIndexableCount(int& code);
    /// The video's length as the program uses it: the pictures of its used part (the file's
    /// less GetUnusedCount, those after a cut inside a picture or a change of format). Every
    /// reader of a video's length asks this (a track's length, its time line and preview,
    /// chapter marks, the checks before a build, menus), so what the program says it uses is
    /// what each of them shows; -1 with the code when the information cannot be had.
    virtual int GetFrameCount(int& code);
    /// Every picture the file holds, those not used included; -1 with the code as above.
    int GetFileFrameCount(int& code);
    /// Pictures at the end that do not decode whole (a file cut off inside a picture); 0
    /// when all do, or before that is known (a first look at a long file reads its start).
    virtual int GetDamagedCount();
    /// Pictures at the end that are not used: the damaged ones, or those from where the
    /// picture's format changes (and any damaged ones just before), whichever are more.
    int GetUnusedCount();
    /// Whether nothing of the video can be used.
    bool IsWhollyDamaged();
    /// The pictures of a damaged video, or of one whose format changes, that are used (those
    /// before the damaged ones at its end, or before the change), and their length in
    /// seconds ("%.2f"). False for a whole video of one format.
    bool GetWholePart(int& frames, CString& seconds);
    /// Where the picture's size, aspect or frame rate changes part way (two videos joined
    /// end to end): the time of the first picture of the new format in seconds ("%.2f") and
    /// what changes, in words. False when it never changes.
    bool GetFormatChange(CString& seconds, CString& what);
    /// The sentence that says what of the video is used and why, naming `path` (as the
    /// video of the track or menu `owner` where one is given); empty when all of it is used.
    CString DescribeUsedPart(LPCTSTR path, LPCTSTR owner = nullptr, bool menu = false);
    virtual double GetPlaybackFrameRate(int& code);
    virtual double GetBitRate(int& code);
    /// Indexes of the key pictures of the used part (GetFrameCount) from the ".vnf" side
    /// file; 311 without an index. The list is kept and read again only when the side file
    /// changes.
    virtual int GetKeyFrames(std::vector<int>& list);
    /// Decodes picture `index` into a 32-bit bitmap of the video's size; 0, 308, 309, 310.
    virtual int DecodeFrame(int index, PLBmp& bitmap);
    /// The same into width x height 32-bit pixels at `bits` laid out as that bitmap's
    /// (bottom-up: the first memory row holds the picture's bottom line, rows 4 x width
    /// bytes apart); 308 as well when the size is not the video's. streamed: the pixels are
    /// read next by another thread and are written past the caches.
    virtual int DecodeFrameInto(int index, BYTE* bits, int width, int height, bool streamed = false);
    /// The size a picture is shown at: the coded height, and a width of 16/9 or 4/3 of it.
    virtual int GetDisplaySize(int& width, int& height);
    /// The poster picture (the "PosterFrame" setting, picture 0 when that is not below the
    /// picture count) at the display size, through `filter` when given. 0, the code of
    /// GetDisplaySize or DecodeFrame, or 104 when the imaging kit fails.
    virtual int GetPosterImage(PLBmp& bitmap, const PLFilter* filter = nullptr);

private:
    // Decodes into the rows whose top row `topRow` answers for the video's size
    // (null: 308).
    template <class TopRow>
    int Decode(int index, TopRow topRow, bool streamed = false);

    CAssetMpeg& m_asset;
};

/// The video as a still picture: its display size and its poster picture.
class CMpegImageSource : public CImageSource {
public:
    explicit CMpegImageSource(CMpegVideo& video) : m_video(video) {}
    CAsset* GetAsset() const override { return m_video.GetAsset(); }
    int GetSize(int& width, int& height) override { return m_video.GetDisplaySize(width, height); }
    int GetImage(PLBmp& dst, const PLFilter* filter = nullptr) override { return m_video.GetPosterImage(dst, filter); }

private:
    CMpegVideo& m_video;
};

class CAudioInfoMpeg : public CAudioInfo {
public:
    explicit CAudioInfoMpeg(CAssetMpeg& asset) : m_asset(asset) {}
    CAsset* GetAsset() const override;
    int CheckDvdAudio(int stream) override;
    int CheckLayer2At44100(int stream) override;
    int GetStreamCount() override;
    int GetChannels(int stream) override;
    int GetType(int stream) override;
    std::int64_t GetSampleCount(int stream) override;
    int GetSampleRate(int stream) override;
    double GetBitRate(int stream) override;
    int GetBitsPerSample(int stream) override;
    void GetStreamIds(int stream, int& id, int& subId) override;
    /// Read from the start of the file the first time any stream is asked
    /// about (StreamStarts.h; from the whole file once GetSoundTimes read
    /// it), then kept until the asset forgets its file.
    std::int64_t GetStartTicks(int stream) override;
    /// Read from the whole file the first time, then kept as the start is.
    CSoundTimes GetSoundTimes(int stream) override;

private:
    // A copy of the stream's entry; false when there is none.
    bool Stream(int stream, CMpgAudioInfo& info);
    // The streams' starts as read last, read now where they are not yet
    // (from the whole file where `wholeFile`, else from its start).
    std::vector<CStreamStart> ReadStarts(bool wholeFile);
    // The answer for the stream among `starts`; null when not found.
    const CStreamStart* FindStart(const std::vector<CStreamStart>& starts, int stream);
    CAssetMpeg& m_asset;
};

class CAssetMpeg : public CAsset {
public:
    CAssetMpeg(CAssetManager& manager, const CAssetToken& token);
    ~CAssetMpeg() override;

    CAssetInterface* GetInterface(DWORD id) override;
    /// 0; 102 when no record can be made; 313 when the file cannot be opened or indexed.
    int Load() override;
    /// Closes and frees the record and the frame target; information and audio stay.
    void Unload() override;
    /// Drops the information, the audio streams and the key-picture list (the
    /// index request stays): the next Load reads the file, and its side files
    /// named by its new identity, afresh.
    void Forget() override;
    /// The file the input layer reads.
    virtual CString GetReadPath() const;

    /// The three side-file paths in the cache folder; all empty when no name is free.
    bool GetIndexPaths(CString& vnf, CString& anf, CString& inf) const;

    /// Closes the file and the decoder of every video whose last decode is at
    /// least `idle` before `now` and that is not decoding at the moment; its
    /// next decode opens them again. A decoder holds its threads and pictures
    /// (some megabytes) while open. The number closed.
    static int CloseIdleDecoders(std::chrono::steady_clock::duration idle, std::chrono::steady_clock::time_point now);
    /// When CloseIdleDecoders(idle) would next close a decoder if none is used
    /// meanwhile: the earliest last decode of the open ones plus idle. False
    /// when no decoder is open, so nothing need wake for them.
    static bool NextIdleClose(std::chrono::steady_clock::duration idle, std::chrono::steady_clock::time_point& due);

private:
    friend class CMpegVideo;
    friend class CAudioInfoMpeg;

    // Enters the video in the list of open decoders, stamped now; under m_decodeLock.
    void NoteDecoderUsed();
    // Takes the video off that list; under m_decodeLock.
    void ForgetDecoder();

    // The information copy, made by loading when there is none; false with the code.
    bool EnsureInfo(int& code);
    // Load's work, once it is known not to run inside itself.
    int LoadFile();
    MpegStreamRecord* NewRecord(bool quickOpen) const;
    void FreeRecord(MpegStreamRecord*& record);
    bool LoadIndexFiles(const CString& vnf, MpegStreamRecord* record, CMpgAudioInfoList* list, const CString& anf,
                        const CString& inf);
    bool WriteSideFiles(const CString& vnf, const CString& anf, const CString& inf, bool videoFromSide,
                        bool audioFromSide);

    CMpegVideo m_video;
    CAudioInfoMpeg m_audio;
    CMpegImageSource m_image;
    std::mutex m_decodeLock; // serialises decodes through the shared frame target
    std::chrono::steady_clock::time_point m_lastDecode; // guarded by the open decoders' list lock
    std::atomic<bool> m_indexRequested{false}; // written under the load lock, read anywhere
    bool m_indexAsked = false; // inside SetIndexRequested's load: the index may show its box; under the load lock
    bool m_loading = false;    // inside Load; under the load lock
    MpegStreamRecord* m_record = nullptr;
    bool m_hasInfo = false;
    MpegStreamInfo m_info; // the information copy; valid once m_hasInfo
    std::unique_ptr<MpegFrameTarget> m_target;
    CMpgAudioInfoList m_audioList;
    std::uint32_t m_subpictureStreams = 0; // CMpegVideo::GetSubpictureStreams, once m_subpicturesKnown
    bool m_subpicturesKnown = false;
    mutable std::mutex m_infoLock; // guards m_info, m_hasInfo, m_audioList, the subpicture streams
                                   // and the audio streams' starts
    // The audio streams' starts against the picture, once read (m_startsRead);
    // a read that began before the file was forgotten (m_startsGeneration
    // moved on) is not kept. Under m_infoLock.
    std::vector<CStreamStart> m_starts;
    bool m_startsRead = false;
    bool m_timesRead = false; // m_starts came from the whole file, with the breaks
    unsigned m_startsGeneration = 0;

    // The key-picture list read last, with what names the side file it came
    // from (path, identity, size, time, picture count): read again only when
    // one of them changes.
    struct KeyFrames {
        CString path;
        unsigned long long device = 0, inode = 0;
        long long size = -1, seconds = 0, nanoseconds = 0;
        int pictures = -1;
        std::vector<int> list;
    };
    std::mutex m_keyLock; // guards m_keyFrames
    KeyFrames m_keyFrames;
};

class CAssetMpegZip : public CAssetZipPacked<CAssetMpeg> {
public:
    using CAssetZipPacked::CAssetZipPacked;
    ~CAssetMpegZip() override;
    /// Deletes the extracted copy too: the next Load extracts the member again.
    void Forget() override;
    int Load() override;
    CString GetReadPath() const override { return m_extractPath; }

private:
    int ExtractMember();
    CString m_extractPath;
};

/// Enters the MPEG video kind in the asset factory's table.
void RegisterMpegAssetKind();

/// Index base names that must not be used again, kept in "vididx.cfg".
bool IsIndexNameRetired(const CString& name);
void RetireIndexName(const CString& name);
