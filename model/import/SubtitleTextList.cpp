#include "model/import/SubtitleTextList.h"

#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAssetTextList.h"
#include "core/regexp/CRegExp.h"
#include "core/text/CResString.h"
#include "core/text/DvdErr.h"
#include "model/import/CSubtitleReader.h"
#include "platform/mfc/CException.h"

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
        content.skippedLines = reader->GetSkippedLines();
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

CString SkippedSubtitlesLine(const CAssetToken& token, const CString& shownPath)
{
    constexpr UINT kSkippedText = 726;
    // Enough lines to find the pattern of a file's mistakes; a long list of
    // them reads no better.
    constexpr std::size_t kShownLines = 30;
    CAssetPinHolder pin;
    CAsset* asset = token.IsEmpty() ? nullptr : CAssetManager::Instance().GetAsset(token, &pin);
    auto* list = asset ? dynamic_cast<CTextList*>(asset->GetInterface(ASSET_CAP_TEXT_LIST)) : nullptr;
    const std::vector<int> skipped = list ? list->GetSkippedLines() : std::vector<int>();
    if (skipped.empty())
        return CString();
    CString lines;
    for (std::size_t i = 0; i < skipped.size() && i < kShownLines; ++i) {
        CString number;
        number.Format(i == 0 ? u"%d" : u", %d", skipped[i]);
        lines += number;
    }
    if (skipped.size() > kShownLines)
        lines += u", ...";
    CString line;
    line.Format(CResString(kSkippedText), shownPath.GetString(), static_cast<int>(skipped.size()), lines.GetString());
    return line;
}
