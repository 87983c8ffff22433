#include "create/pipeline/CTrackBuildStep.h"

#include "assets/audio/CAudioSource.h"
#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAudioInfo.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "assets/mpeg/CMpgAudioDecoder.h"
#include "core/files/CPathString.h"
#include "core/text/CResString.h"
#include "core/text/DvdErr.h"
#include "create/CD3DRenderToBuffer.h"
#include "create/CD3DTrackScenes.h"
#include "create/pipeline/BuildDigest.h"
#include "create/pipeline/CEncodeCache.h"
#include "model/objects/CDvdProject.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackSubpic.h"
#include "model/tracks/SubtitleFit.h"
#include "varnel/CMuxSession.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelMpeg.h"
#include "varnel/VarnelSubpicture.h"

#include <algorithm>
#include <memory>

namespace {

constexpr int kEmptyPath = 101;
constexpr int kNoSuchFile = 214;
// "Subtitles": the track editor's subtitle rows read "Subtitles 1" on.
constexpr UINT kSubtitlesRowText = 199;
// A subtitle left out because it could not be drawn: the track, its stream
// (from 1), its start in seconds and the drawing's code.
constexpr UINT kSubtitleNotDrawnText = 803;

CString FileName(const CString& path)
{
    return CPathString(path).GetFileName();
}

/// cacheFolder + the source's file name with extension, made unique and
/// never a file the project reads.
CString UniqueTarget(const CEncodeCache& cache, const CString& cacheFolder, const CString& source,
                     LPCTSTR extension, const std::set<CString>& used)
{
    CPathString name = CPathString(FileName(source)).ChangeExtension(extension);
    return cache.FreePath(cacheFolder + name, used);
}

bool InsideMpeg(CAudioInfo* audio)
{
    CAsset* asset = audio ? audio->GetAsset() : nullptr;
    return asset && asset->GetInterface(ASSET_CAP_MPEG_VIDEO) != nullptr;
}

// A subtitle that codes larger than a unit or a row may: shown more simply
// (the track, its stream from 1, its start in seconds, how: 823-825 joined),
// or, when even that does not fit, left out (the same first three).
constexpr UINT kSimplerText = 822;
constexpr UINT kShadesMergedText = 823;
constexpr UINT kShorterLinesText = 824;
constexpr UINT kWithoutOutlineText = 825;
constexpr UINT kTooDetailedText = 826;
// In shorter lines that show fewer words than the TV-safe area's full width:
// the words shown, the subtitle's words, those the full width shows.
constexpr UINT kFewerWordsText = 827;

// The sound of a track's own video file whose time stamps could not be read:
// the track, the file.
constexpr UINT kStartUnknownText = 830;

/// The breaks of a stream's times as the multiplexer takes them, by offset
/// in the file the build wrote, `file`. Taken out, its bytes are the stream's
/// own (DVD linear PCM of 20 bits widened to 24, six bytes for five).
/// Converted to MPEG audio at 48 kHz, its frames are new, of one size: a
/// break falls on the first frame that starts at or after its first sample,
/// which plays that much later.
std::vector<MpegMuxTimePoint> MuxBreaks(CAudioInfo* audio, int stream, const CBuildAudioPlan& plan,
                                        const CSoundTimes& times, const CString& file)
{
    std::vector<MpegMuxTimePoint> breaks;
    if (times.breaks.empty())
        return breaks;
    if (plan.action == CBuildAudioPlan::EXTRACT) {
        const bool widened = plan.muxType == CMuxSession::AUDIO_LPCM && audio->GetBitsPerSample(stream) == 20;
        for (const CSoundTimePoint& point : times.breaks)
            breaks.push_back({widened ? point.offset * 6 / 5 : point.offset, point.ticks});
        return breaks;
    }
    constexpr std::int64_t kRate = 48000;
    CMpgAudioDecoder header;
    const int rate = audio->GetSampleRate(stream);
    if (plan.muxType != CMuxSession::AUDIO_MPEG || rate <= 0 || !header.ReadFileHeader(file) ||
        header.m_rate != kRate || header.m_kbps <= 0)
        return breaks;
    const std::int64_t samples = header.GetSamplesPerFrame();
    const std::int64_t bytes = samples / 8 * header.m_kbps * 1000 / kRate;
    for (const CSoundTimePoint& point : times.breaks) {
        const std::int64_t at = point.samples * kRate / rate; // the break's first sample, converted
        const std::int64_t frame = (at + samples - 1) / samples;
        breaks.push_back({frame * bytes, point.ticks + (frame * samples - at) * 90000 / kRate});
    }
    return breaks;
}

bool CodesTooLarge(int code)
{
    return code == VARNEL_SUBPIC_ROW_TOO_BIG || code == VARNEL_SUBPIC_TOO_BIG;
}

/// The widths, in parts of the TV-safe area's, a text that codes too large
/// is laid out in again: fewer letters to a line are fewer runs to a row.
constexpr std::pair<int, int> kShorterLines[] = {{3, 4}, {1, 2}, {1, 3}, {1, 4}};

bool IsLayoutBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

/// The letters a layout shows: what is not a blank or a line end. A layout
/// shows the text's start, so fewer letters are words lost.
int LettersOf(const CString& layout)
{
    const std::u16string_view units = layout.View();
    return static_cast<int>(std::count_if(units.begin(), units.end(), [](char16_t c) { return !IsLayoutBlank(c); }));
}

/// The words of a text or layout: runs of letters between blanks and line ends.
int WordsOf(const CString& text)
{
    int words = 0;
    bool inWord = false;
    for (const char16_t c : text.View()) {
        words += !inWord && !IsLayoutBlank(c);
        inWord = !IsLayoutBlank(c);
    }
    return words;
}

} // namespace

/// The picture a track's subtitles are drawn into: the frame below the first
/// lines a unit cannot show, rows bottom-up.
struct CTrackBuildStep::SubtitleFrame {
    bool pal = false;
    int height = 0; // of the frame
    int rows = 0;   // drawn: from y0 down
    int y0 = 0;
    int stride = 720 * 4;
    double fps = 25.0;
    int total = 0; // frames of the track
    std::vector<std::uint8_t> bitmap;

    std::uint8_t* Bottom() { return bitmap.data() + static_cast<std::size_t>(rows - 1) * stride; }
};

int CTrackBuildStep::DrawSubtitle(CD3DRenderToBuffer& renderer, int start, SubtitleFrame& frame)
{
    int r = renderer.Seek(start);
    if (r == 0)
        r = renderer.ReadFrame(frame.Bottom(), 720, frame.rows, -frame.stride, 0, frame.y0);
    if (r == CD3DRenderToBuffer::kFrameFailed && renderer.GetLastFailure() != 0)
        r = renderer.GetLastFailure();
    return r;
}

std::unique_ptr<VarnelSubpicture> CTrackBuildStep::MakeUnit(const CDvdTrackSubpic& subpic, SubtitleFrame& frame,
                                                            bool mergeShades)
{
    const CDvdColor& colour = subpic.GetColor();
    const int start = subpic.GetStart();
    const int length = std::min(subpic.GetLength(), frame.total - start);
    // Colour 2 given as colour 1 is never chosen (ties go to the lower
    // value): its pixels take the nearest of the other three.
    std::unique_ptr<VarnelSubpicture> picture(VarnelSubpicture::Create(
        frame.bitmap.data(), frame.pal, 720, frame.rows, colour.GetRGB(0), colour.GetRGB(1),
        mergeShades ? colour.GetRGB(1) : colour.GetRGB(2), colour.GetRGB(3), 0, frame.y0, start / frame.fps));
    if (!picture)
        return nullptr;
    picture->SetEndTime(length / frame.fps);
    picture->SetForced(subpic.GetForced() != FALSE);
    // The arguments stand for the pixel values 0, 2, 3 and 1.
    picture->SetColors(colour.GetColorIndex(0), colour.GetColorIndex(2), colour.GetColorIndex(3),
                       colour.GetColorIndex(1));
    picture->SetContrast(colour.GetContrast(0), colour.GetContrast(2), colour.GetContrast(3), colour.GetContrast(1));
    return picture;
}

int CTrackBuildStep::WriteInvisibleUnit(VarnelSupWriter& writer, const SubtitleFrame& frame, int start)
{
    const std::uint8_t blank[2 * 2 * 4] = {};
    std::unique_ptr<VarnelSubpicture> unit(
        VarnelSubpicture::Create(blank, frame.pal, 2, 2, 0, 0, 0, 0, 0, frame.y0, start / frame.fps));
    if (!unit)
        return VARNEL_OUT_OF_MEMORY;
    unit->SetEndTime(1.0 / frame.fps);
    unit->SetContrast(0, 0, 0, 0);
    return writer.WriteSubpicture(unit.get());
}

int CTrackBuildStep::DrawTextCoding(CDvdTrack& track, const CDvdTrackSubpic& subpic, const TextCoding& coding,
                                    SubtitleFrame& frame)
{
    std::unique_ptr<CDvdTrackSubpic> copy(subpic.Clone(&track));
    copy->GetText().SetText(coding.layout);
    if (!coding.outline)
        copy->GetText().SetOutlineWidth(0);
    CPtrList alone;
    alone.AddTail(copy.get());
    CD3DRenderToBuffer renderer;
    CD3DSubtitleScene scene;
    scene.SetSource(&alone, 1);
    int r = renderer.Open(SIZE{720, frame.height}, frame.fps, frame.total, 0xFFFFFFFF, SIZE{0, 0});
    if (r == 0)
        r = renderer.AddScene(&scene);
    if (r == 0)
        r = DrawSubtitle(renderer, subpic.GetStart(), frame);
    return r;
}

std::vector<CTrackBuildStep::TextCoding> CTrackBuildStep::TextCodings(const CDvdTrackSubpic& subpic, SIZE area)
{
    const CDvdText& original = subpic.GetText();
    const UINT wholeShortfall = FitSubtitleText(original, area).shortfall;
    std::vector<TextCoding> codings;
    for (const bool outline : {true, false}) {
        if (!outline && original.GetOutlineWidth() <= 0)
            break;
        // Laid out as it is drawn: without its outline a line may hold more.
        CDvdText text(original);
        if (!outline)
            text.SetOutlineWidth(0);
        const SubtitleFit whole = FitSubtitleText(text, area);
        codings.push_back({whole.text, outline, false, LettersOf(whole.text)});
        for (const auto& [part, of] : kShorterLines) {
            // A layout that breaks a word or leaves the text out where the
            // full width does not is no simpler way of showing it.
            const SubtitleFit fit = FitSubtitleText(text, SIZE{area.cx * part / of, area.cy});
            if ((fit.shortfall & ~wholeShortfall) != 0)
                break;
            if (fit.text != codings.back().layout)
                codings.push_back({fit.text, outline, true, LettersOf(fit.text)});
        }
    }
    // The full width with its outline is how it was drawn at first.
    codings.erase(codings.begin());
    // Those that show every letter the full width does come first; shorter
    // lines that leave more lines below the area's foot only after them.
    const int shown = LettersOf(FitSubtitleText(original, area).text);
    std::stable_partition(codings.begin(), codings.end(),
                          [shown](const TextCoding& coding) { return coding.letters >= shown; });
    return codings;
}

int CTrackBuildStep::WriteSubtitleUnit(VarnelSupWriter& writer, CDvdTrack& track, int stream,
                                       const CDvdTrackSubpic& subpic, SubtitleFrame& frame)
{
    std::unique_ptr<VarnelSubpicture> unit = MakeUnit(subpic, frame, false);
    int p = unit ? writer.WriteSubpicture(unit.get()) : VARNEL_OUT_OF_MEMORY;
    if (!CodesTooLarge(p))
        return p;

    // Coded again more simply, keeping every word while one way still does:
    // the in-between shades go (a text is drawn in its letters' and its
    // outline's colours, any third colour is the edges'); then a text is laid
    // out in shorter lines, drawn again without its outline (so that its
    // letters show in their own colour where the outline covered them), and
    // only then in shorter lines that show fewer words, which are named.
    std::vector<CString> how;
    const auto count = [](const VarnelSubpicture& picture, int value) {
        const std::uint8_t* pixels = picture.GetPixels();
        const std::size_t size = static_cast<std::size_t>(picture.GetWidth()) * picture.GetHeight();
        return std::count(pixels, pixels + size, static_cast<std::uint8_t>(value));
    };
    if (count(*unit, 2) > 0) {
        unit = MakeUnit(subpic, frame, true);
        if (!unit)
            return VARNEL_OUT_OF_MEMORY;
        how.push_back(CString(CResString(kShadesMergedText)));
        p = writer.WriteSubpicture(unit.get());
    }
    if (CodesTooLarge(p) && subpic.GetMode() == CDvdTrackSubpic::MODE_TEXT) {
        const SIZE area = TrackSafeSize(&track);
        for (const TextCoding& coding : TextCodings(subpic, area)) {
            const int r = DrawTextCoding(track, subpic, coding, frame);
            if (r == VARNEL_USER_INTERRUPT)
                return r;
            if (r != 0)
                break;
            unit = MakeUnit(subpic, frame, true);
            if (!unit)
                return VARNEL_OUT_OF_MEMORY;
            p = writer.WriteSubpicture(unit.get());
            if (CodesTooLarge(p))
                continue;
            const CString whole = FitSubtitleText(subpic.GetText(), area).text;
            if (coding.narrower && coding.letters < LettersOf(whole)) {
                // As the check names lines below the area's foot: what the
                // user loses beyond them.
                CString fewer;
                fewer.Format(CResString(kFewerWordsText), WordsOf(coding.layout), WordsOf(subpic.GetText().GetText()),
                             WordsOf(whole));
                how.push_back(fewer);
            } else if (coding.narrower) {
                how.push_back(CString(CResString(kShorterLinesText)));
            }
            if (!coding.outline)
                how.push_back(CString(CResString(kWithoutOutlineText)));
            break;
        }
    }

    CString at;
    at.Format(u"%.2f", subpic.GetStart() / frame.fps);
    if (CodesTooLarge(p)) {
        // Not even that fits: the disc goes on without it.
        LogTextLine(1, kTooDetailedText, track.GetName(), stream + 1, at.GetString());
        return 0;
    }
    if (p == 0) {
        CString words;
        for (const CString& way : how)
            words += (words.IsEmpty() ? CString() : CString(u", ")) + way;
        LogTextLine(1, kSimplerText, track.GetName(), stream + 1, at.GetString(), words.GetString());
    }
    return p;
}

CString TrackAudioKey(CDvdTrack& track, const CAssetToken& token, const CString& path, int stream)
{
    // Kept apart from the whole sound of the same file, which another track may use.
    CString key;
    key.Format(u"%s%d%s", path.GetString(), stream, track.TakesUsedPartSound(token) ? u" (first part)" : u"");
    return key;
}

int CTrackBuildStep::Run(CDvdProject& project, const CString& cacheFolder, CBuildPathMap& map, CEncodeCache& cache)
{
    int n = 0;
    for (POSITION pos = project.GetFirstTrackPosition(); pos;) {
        auto* track = static_cast<CDvdTrack*>(project.GetNext(CDvdProject::TYPE_TRACK, pos));
        ++n;
        CString heading;
        heading.Format(CResString(kHeadingText), track->GetName());
        SetConcern(kTrackConcernText, track->GetName());
        if (!BeginHeading(heading))
            return Fail(kUserInterrupted);
        const CString digest = TrackDigest(*track, &cache);
        CString file;
        if (CacheHit(cache, digest, 0, file)) {
            map.SetAt(track, file);
            if (!BeginRow(kUnchangedText, track->GetName()))
                return Fail(kUserInterrupted);
            LogText(1, kReusingText, file.GetString());
            EndRow();
            continue;
        }
        cache.Remove(digest, 0);
        CBuildPathMap subtitles;
        int status = PrepareStreams(*track, cacheFolder, cache);
        if (status == 0)
            status = MakeSubtitles(*track, n, cacheFolder, subtitles);
        if (status == 0)
            status = Multiplex(*track, n, cacheFolder, cache, map, subtitles);
        if (status != 0)
            return Fail(status);
        if (TrackDigest(*track) == digest) {
            cache.Add(digest, 0, map.Get(track), true);
            continue;
        }
        // Made from a file that changed while the track was made: it may
        // hold part of each version (another program still writing over
        // it), so neither it nor its streams are kept, and no disc is made
        // of it.
        for (const CString& name : TrackStreamNames(*track))
            cache.Remove(name, 1);
        const CString changed = ChangedTrackSource(*track, cache);
        if (!changed.IsEmpty())
            return Fail(FailChangedSource(changed));
    }
    return 0;
}

int CTrackBuildStep::PrepareStreams(CDvdTrack& track, const CString& cacheFolder, CEncodeCache& cache)
{
    CAssetManager& assets = CAssetManager::Instance();
    m_used.clear();
    cache.GetUsedPaths(m_used);

    // Every audio stream's way is known before any work: a stream of another
    // format fails the track at once.
    CBuildAudioPlan plans[CDvdTrack::kAudioSlots];
    for (int slot = 0; slot < CDvdTrack::kAudioSlots; ++slot) {
        int stream = 0;
        CAudioInfo* audio = track.GetAudioInfo(stream, slot);
        if (!audio)
            continue;
        plans[slot] = PlanAudioStream(audio, stream, InsideMpeg(audio));
        if (plans[slot].status != 0) {
            CString path;
            assets.GetFilePath(track.GetAudio(stream, slot), path, CAssetManager::PATH_FILE);
            return FailBadAudio(path, plans[slot].status);
        }
    }

    if (CMpegVideo* video = track.GetVideoInfo()) {
        CString source;
        if (const int status = SourcePath(track.GetVideo(), source))
            return status;
        const CString sourceId = MediaIdentity(track.GetVideo(), &cache);
        CString target;
        // A video that breaks off inside a picture, or whose picture's format
        // changes part way, is written cut before that picture (as the pictures
        // it holds whole and of its first format), an elementary one too; the
        // job list says what of it goes on the disc.
        int whole = 0;
        CString seconds;
        const bool cut = video->GetWholePart(whole, seconds);
        if (cut)
            Log(1, u"%s", video->DescribeUsedPart(source).GetString());
        if (!video->IsMultiplexed() && !cut) {
            // The multiplexer reads the source itself: one that is gone says so now.
            if (const int status = CheckSource(source))
                return status;
            cache.Add(source, 1, source, true, sourceId);
            m_used.insert(source);
        } else if (!CacheHit(cache, source, 1, target, sourceId)) {
            if (!BeginRow(kExtractingText, FileName(source).GetString()))
                return kUserInterrupted;
            CAudioSource reader;
            if (const int status = reader.OpenVideo(video)) {
                SetFileFailureText(source, CString(), status);
                return status;
            }
            target = UniqueTarget(cache, cacheFolder, source, u"mpv", m_used);
            const int status =
                WriteStream(source, target, [&](const CString& part) { return reader.WriteToFile(part, GetJob()); });
            if (status != 0)
                return status;
            LogText(1, kWroteText, target.GetString());
            EndRow();
            cache.Add(source, 1, target, true, sourceId);
            m_used.insert(target);
        }
    }

    for (int slot = 0; slot < CDvdTrack::kAudioSlots; ++slot) {
        int stream = 0;
        CAudioInfo* audio = track.GetAudioInfo(stream, slot);
        if (!audio)
            continue;
        const CAssetToken token = track.GetAudio(stream, slot);
        CString source;
        if (const int status = SourcePath(token, source))
            return status;
        const CString sourceId = MediaIdentity(token, &cache);
        const bool firstPart = track.TakesUsedPartSound(token);
        const CString key = TrackAudioKey(track, token, source, stream);
        const CBuildAudioPlan& plan = plans[slot];
        CString target;
        if (plan.action == CBuildAudioPlan::USE_SOURCE) {
            if (const int status = CheckSource(source))
                return status;
            cache.Add(key, 1, source, true, sourceId);
            m_used.insert(source);
            continue;
        }
        if (CacheHit(cache, key, 1, target, sourceId))
            continue;
        target = UniqueTarget(cache, cacheFolder, source, plan.extension, m_used);
        const bool extract = plan.action == CBuildAudioPlan::EXTRACT;
        if (!BeginRow(extract ? kExtractingText : kConvertingText, FileName(source).GetString()))
            return kUserInterrupted;
        if (const int status = WriteAudioStream(audio, stream, extract, source, target,
                                                firstPart ? CAudioSource::FLAG_USED_PART : 0))
            return status;
        LogText(1, kWroteText, target.GetString());
        EndRow();
        cache.Add(key, 1, target, true, sourceId);
        m_used.insert(target);
    }
    return 0;
}

int CTrackBuildStep::MakeSubtitles(CDvdTrack& track, int n, const CString& cacheFolder, CBuildPathMap& subtitles)
{
    std::vector<int> streams;
    std::vector<CString> files;
    CString display;
    for (int s = 0; s < CDvdTrack::kSubpicStreams; ++s) {
        CPtrList* list = track.GetSubpicList(s);
        if (!list || list->IsEmpty())
            continue;
        CString name;
        name.Format(u"Track%d-%d.sup", n, s + 1);
        const CString file = cacheFolder + name;
        subtitles.SetAt(list, file);
        streams.push_back(s);
        files.push_back(file);
        if (!display.IsEmpty())
            display += u",";
        display += name;
    }
    if (streams.empty())
        return 0;
    if (streams.size() > 1)
        display = u"[" + display + u"]";
    if (!BeginRow(kSubpicturesText))
        return kUserInterrupted;
    if (const int status = RenderSubtitles(track, streams, files))
        return status;
    LogText(1, kWroteText, (cacheFolder + display).GetString());
    EndRow();
    return 0;
}

int CTrackBuildStep::RenderSubtitles(CDvdTrack& track, const std::vector<int>& streams,
                                     const std::vector<CString>& files)
{
    const double fps = track.GetFrameRate();
    const int total = static_cast<int>(track.GetVideoDuration() * fps + 0.5);
    int count = 0;
    for (int s : streams) {
        const CPtrList* list = track.GetSubpicList(s);
        for (POSITION pos = list->GetHeadPosition(); pos;)
            count += static_cast<const CDvdTrackSubpic*>(list->GetNext(pos))->GetStart() < total;
    }
    SubtitleFrame frame;
    frame.pal = track.IsVideoPAL() != 0;
    frame.height = frame.pal ? 576 : 480;
    frame.y0 = frame.pal ? 3 : 2;
    frame.rows = frame.height - frame.y0;
    frame.fps = fps;
    frame.total = total;
    frame.bitmap.resize(static_cast<std::size_t>(frame.stride) * frame.rows);
    int done = 0; // subtitles written or left out, for the row's position
    const auto advance = [&] { return !GetJob() || count <= 0 || SetPos(100 * ++done / count); };
    for (std::size_t i = 0; i < streams.size(); ++i) {
        CPtrList* list = track.GetSubpicList(streams[i]);
        const CString& file = files[i];
        VarnelSupWriter writer;
        if (const int f = writer.Open(PartName(file).ToUtf8().c_str())) {
            if (f == VARNEL_USER_INTERRUPT)
                return kUserInterrupted;
            SetFileFailureText(CString(), file, kWriteFileErr);
            DropPart(file);
            return kWriteFileErr;
        }
        int status = 0;
        int firstStart = -1; // the first subtitle drawn or left out, in frames
        {
            CD3DRenderToBuffer renderer;
            CD3DSubtitleScene scene;
            scene.SetSource(list, 1);
            status = renderer.Open(SIZE{720, frame.height}, fps, total, 0xFFFFFFFF, SIZE{0, 0});
            if (status == 0)
                status = renderer.AddScene(&scene);
            for (POSITION pos = list->GetHeadPosition(); pos && status == 0;) {
                const auto* subpic = static_cast<const CDvdTrackSubpic*>(list->GetNext(pos));
                const int start = subpic->GetStart();
                if (start >= total)
                    continue;
                if (firstStart < 0)
                    firstStart = start;
                const int r = DrawSubtitle(renderer, start, frame);
                if (r == VARNEL_USER_INTERRUPT) {
                    status = kUserInterrupted;
                    break;
                }
                if (r != 0) {
                    // One subtitle that cannot be drawn does not fail the
                    // disc: it is left out and named with the drawing's code.
                    CString at;
                    at.Format(u"%.2f", start / fps);
                    LogTextLine(1, kSubtitleNotDrawnText, track.GetName(), streams[i] + 1, at.GetString(), r);
                    if (!advance()) {
                        status = kUserInterrupted;
                        break;
                    }
                    continue;
                }
                // Nor does one that codes too large: it is coded more simply
                // or left out, and named either way.
                if (const int p = WriteSubtitleUnit(writer, track, streams[i], *subpic, frame)) {
                    if (p == VARNEL_USER_INTERRUPT) {
                        status = kUserInterrupted;
                    } else {
                        SetVarnelText(p);
                        status = kVarnelError;
                    }
                    break;
                }
                if (!advance()) {
                    status = kUserInterrupted;
                    break;
                }
            }
        }
        // A stream whose every subtitle was left out keeps one unit, fully
        // transparent, at the first one's time: the disc still holds the
        // stream its tables and buttons count, and a stream of no units would
        // fail the multiplex, so one subtitle would cost the disc.
        if (status == 0 && firstStart >= 0 && writer.GetUnitCount() == 0) {
            if (const int p = WriteInvisibleUnit(writer, frame, firstStart)) {
                SetVarnelText(p);
                status = kVarnelError;
            }
        }
        const int closed = writer.Close();
        if (status == 0 && closed != 0) {
            SetVarnelText(closed);
            status = kVarnelError;
        }
        if (status == 0 && !CommitPart(file)) {
            status = kWriteFileErr;
            SetFileFailureText(CString(), file, status);
        }
        if (status != 0) {
            DropPart(file);
            return status;
        }
    }
    return 0;
}

int CTrackBuildStep::Multiplex(CDvdTrack& track, int n, const CString& cacheFolder, CEncodeCache& cache,
                               CBuildPathMap& map, const CBuildPathMap& subtitles)
{
    CAssetManager& assets = CAssetManager::Instance();
    CMuxSession job;
    CString source;
    int status = assets.GetFilePath(track.GetVideo(), source, CAssetManager::PATH_EXTRACT);
    if (status != 0 && status != kEmptyPath)
        return status;
    if (!source.IsEmpty()) {
        CString file;
        if (!cache.Lookup(source, 1, file, true, MediaIdentity(track.GetVideo(), &cache)))
            return kElemFileMissing;
        job.SetVideo(file.ToUtf8().c_str(), false);
    }
    std::vector<CString> unplaced; // files whose sound's time stamps could not be read
    for (int slot = 0; slot < CDvdTrack::kAudioSlots; ++slot) {
        int stream = 0;
        const CAssetToken token = track.GetAudio(stream, slot);
        CString path;
        status = assets.GetFilePath(token, path, CAssetManager::PATH_EXTRACT);
        if (status == kEmptyPath || status == kNoSuchFile)
            continue;
        if (status != 0)
            return status;
        CAudioInfo* audio = track.GetAudioInfo(stream, slot);
        if (!audio)
            continue;
        const CBuildAudioPlan plan = PlanAudioStream(audio, stream, InsideMpeg(audio));
        if (plan.status != 0)
            return plan.status;
        const CString key = TrackAudioKey(track, token, path, stream);
        CString file;
        if (!cache.Lookup(key, 1, file, true, MediaIdentity(token, &cache)))
            return kElemFileMissing;
        // A stream of the track's own video file keeps its place against the
        // picture, as the file plays, and so does each part of it after a
        // break of the file's clock; the stream was taken out without its
        // time stamps.
        CSoundTimes times;
        if (track.GetAudioTimes(slot, times) && !times.found)
            unplaced.push_back(path);
        job.AddAudio(file.ToUtf8().c_str(), plan.muxType, times.start, MuxBreaks(audio, stream, plan, times, file));
    }
    std::vector<int> subtitleStreams; // the project's number of each stream the job takes
    for (int s = 0; s < CDvdTrack::kSubpicStreams; ++s) {
        const CPtrList* list = track.GetSubpicList(s);
        CString file;
        if (list && !list->IsEmpty() && subtitles.Lookup(list, file) && job.AddSubpicture(file.ToUtf8().c_str(), true))
            subtitleStreams.push_back(s + 1);
    }
    CString name;
    name.Format(u"Track%d.vob", n);
    const CString file = ClaimProductPath(cache, cacheFolder, name);
    if (!BeginRow(kMultiplexingText, track.GetName()))
        return kUserInterrupted;
    for (const CString& path : unplaced)
        LogTextLine(1, kStartUnknownText, track.GetName(), path.GetString());
    int rc = 0;
    if (const int status = RunMultiplex(job, file, map, &track, rc, subtitleStreams); status >= 0)
        return status;
    const CMuxSession::LateUnit& late = job.GetLateUnit();
    const auto stream = static_cast<std::size_t>(late.stream);
    const char* message = VarnelGetLastMessage();
    if ((late.reason == CMuxSession::LATE_SUBTITLE_BUFFER || late.reason == CMuxSession::LATE_SUBTITLE_VOBU) &&
        stream < subtitleStreams.size()) {
        // A subtitle binds: named as the track editor's row names its stream.
        CString row, text;
        row.Format(u"%s %d", CResString(kSubtitlesRowText).GetString(), subtitleStreams[stream]);
        text.Format(CResString(late.reason == CMuxSession::LATE_SUBTITLE_BUFFER ? kSubtitleBufferText
                                                                                : kSubtitleVobuText),
                    late.time, row.GetString());
        SetConcernedText(text);
    } else if (message && *message) {
        SetConcernedText(CString::FromUtf8(message));
    } else {
        CString text;
        text.Format(CResString(kMuxFailedText), rc);
        SetConcernedText(text);
    }
    return kVarnelError;
}
