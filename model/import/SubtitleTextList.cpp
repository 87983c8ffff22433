#include "model/import/SubtitleTextList.h"

#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAssetTextList.h"
#include "core/regexp/CRegExp.h"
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
