#include "model/import/SubtitleTextList.h"

#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAssetTextList.h"
#include "core/regexp/CRegExp.h"
#include "core/text/CResString.h"
#include "core/text/DvdErr.h"
#include "model/import/CSubtitleReader.h"
#include "platform/mfc/CException.h"

#include <cmath>
#include <mutex>

int ReadSubtitleTextList(CAssetManager& manager, const CString& path, CTextListContent& content)
{
    // Guards the shared readers of the list. Loads already come one at a
    // time under their manager's lock; this keeps two managers apart too.
    // Order: the manager's lock, then this one, which an image entry's token
    // needs again (the manager's lock is recursive), so a direct caller
    // takes the manager's lock first as a load does.
    static std::mutex readersLock;
    CSingleLock managerLock(&manager.GetLock(), TRUE);
    std::lock_guard<std::mutex> guard(readersLock);

    CSubtitleReaderList& readers = GetSubtitleReaderList();
    try {
        CSubtitleReader* reader = readers.FindReader(path, &manager);
        if (reader == nullptr)
            return FILE_WRONG_TYPE;
        while (std::unique_ptr<CSubtitleEntry> entry = reader->ReadNext())
            content.entries.push_back(std::move(entry));
        content.kind = reader->GetTimeKind();
        content.frameRate = reader->GetFrameRate();
        content.colorMask = reader->GetPalette(content.colors);
        content.description = reader->GetDescription();
        content.skipped = reader->GetSkipped();
        reader->Close();
        return 0;
    } catch (const CFileException&) {
    } catch (const CRegExpException&) {
    }
    readers.CloseAll();
    content.entries.clear();
    return READ_FILE_ERR;
}

void RegisterSubtitleTextLists()
{
    SetTextListReader(&ReadSubtitleTextList);
}

namespace {

/// The lines (the first `shown`, then "...") of the entries left out for one reason, or empty.
CString LinesOf(const std::vector<CTextListSkip>& skipped, int reason, std::size_t shown, int& count)
{
    CString lines;
    count = 0;
    for (const CTextListSkip& skip : skipped) {
        if (skip.reason != reason)
            continue;
        if (static_cast<std::size_t>(count) < shown) {
            CString number;
            number.Format(count == 0 ? u"%d" : u", %d", skip.line);
            lines += number;
        } else if (static_cast<std::size_t>(count) == shown) {
            lines += u", ...";
        }
        ++count;
    }
    return lines;
}

} // namespace

CString SkippedSubtitlesLine(const CAssetToken& token, const CString& shownPath)
{
    constexpr UINT kNoLengthText = 726;
    constexpr UINT kFrameNumberText = 714;
    constexpr UINT kNoPictureText = 799;
    constexpr UINT kNoTextText = 815;
    constexpr UINT kBadPictureText = 821;
    // Enough lines to find the pattern of a file's mistakes; a long list of
    // them reads no better.
    constexpr std::size_t kShownLines = 30;
    CAssetPinHolder pin;
    CAsset* asset = token.IsEmpty() ? nullptr : CAssetManager::Instance().GetAsset(token, &pin);
    auto* list = asset ? dynamic_cast<CTextList*>(asset->GetInterface(ASSET_CAP_TEXT_LIST)) : nullptr;
    const std::vector<CTextListSkip> skipped = list ? list->GetSkipped() : std::vector<CTextListSkip>();
    CString said;
    // One line for each reason, in this order; each names the file, how many
    // and their lines.
    constexpr struct {
        int reason;
        UINT text;
    } kReasons[] = {
        {CTextListSkip::NO_LENGTH, kNoLengthText},
        {CTextListSkip::FRAME_NUMBER, kFrameNumberText},
        {CTextListSkip::NO_PICTURE, kNoPictureText},
        {CTextListSkip::BAD_PICTURE, kBadPictureText},
        {CTextListSkip::NO_TEXT, kNoTextText},
    };
    for (const auto& [reason, text] : kReasons) {
        int count = 0;
        const CString lines = LinesOf(skipped, reason, kShownLines, count);
        if (count == 0)
            continue;
        CString line;
        if (reason == CTextListSkip::FRAME_NUMBER) {
            // The frames a second the list counts: 25 for PAL, 30 for NTSC's 29.97.
            const int frames = static_cast<int>(std::ceil(list->GetFrameRate() - 0.01));
            line.Format(CResString(text), shownPath.GetString(), frames, count, lines.GetString());
        } else {
            line.Format(CResString(text), shownPath.GetString(), count, lines.GetString());
        }
        said += (said.IsEmpty() ? CString() : CString(u"\r\n")) + line;
    }
    return said;
}
