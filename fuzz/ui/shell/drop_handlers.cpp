// Dragged data through the drop-handler factory and everything a drop window
// then asks of the handler: Accepts for every window kind, the menu of every
// part, one drop on a canvas over a menu and one on a timeline bar's track.
//
// The first byte picks the payload: even, a "CObjects" block of this process
// (so the reader goes past the process check) made of the remaining bytes;
// odd, a dropped file of the kind byte two picks, whose contents are the
// remaining bytes, dropped together with real media made at start-up. Message
// boxes are answered with Cancel; nothing may crash, hang or leak.

#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAssetAudio.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/state/CGlobal.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/ui/UiFuzzSupport.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuDropZone.h"
#include "model/objects/CDvdProject.h"
#include "model/objects/ModelClasses.h"
#include "model/tracks/CDvdTrack.h"
#include "platform/lang/CLangModule.h"
#include "platform/win/CMenu.h"
#include "platform/win/CModalResponder.h"
#include "platform/win/WinHost.h"
#include "platform/win/WinUser.h"
#include "ui/controls/CDragSrc.h"
#include "ui/shell/CMenuDropCanvas.h"
#include "ui/shell/DropHandlers.h"

#include <QApplication>
#include <QMimeData>
#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Window and drop canvas in one object, so GetCanvasWindow can hand back the object itself and
// needs no second window.
class Canvas : public CWnd, public CMenuDropCanvas {
public:
    CDvdMenu* menu = nullptr;
    // The prototype is added at index -1 to the menu the current run has set. With no menu set it
    // returns null instead of calling through a null pointer.
    CDvdMenuObj* InsertDroppedItem(const CDvdMenuObj* prototype) override
    {
        return menu ? menu->AddItem(prototype, -1) : nullptr;
    }
    void ShowMenuAgain(CDvdMenu*) override {}
    CWnd* GetCanvasWindow() override { return this; }
};

// Lives as long as the process. Project and canvas are reused by each input, so a run has to undo
// what it adds to them.
struct World {
    std::string home;
    CDvdProject project;
    Canvas canvas;
};

// Gives an empty string on success and the failed command otherwise. Start drops the result, so if
// ffmpeg fails the run goes on and the extra URLs name files that may not exist.
std::string Run(const std::string& command)
{
    return std::system(command.c_str()) == 0 ? std::string() : command;
}

// The static initialiser runs on the first call only, and only then are argc and argv used.
// LLVMFuzzerInitialize makes that call with the real arguments, which is why later calls may pass
// null.
World& Start(int* argc, char*** argv)
{
    static World* world = [&] {
        auto* w = new World;
        w->home = uifuzz::StartWindows("fuzz_drop_handlers", argc, argv);
        RegisterAudioAssetKind();
        RegisterMpegAssetKind();
        const std::string ff = "ffmpeg -nostdin -loglevel error -y ";
        // Mapping 1:a twice gives the clip two audio streams from the one sine source, next to one
        // second of video.
        Run(ff + "-f lavfi -i testsrc=size=352x288:rate=25:duration=1 -f lavfi -i sine=duration=1 "
                 "-map 0:v -map 1:a -map 1:a -c:v mpeg2video -g 12 -c:a mp2 -f vob '" + w->home + "/clip.mpg'");
        Run(ff + "-f lavfi -i color=c=red:s=64x48 -frames:v 1 '" + w->home + "/still.png'");
        CGlobal::Instance().SetDocument(&w->project, nullptr);
        w->canvas.CreateEx(0, nullptr, u"canvas", WS_POPUP, RECT{0, 0, 768, 576}, nullptr, 0);
        return w;
    }();
    return *world;
}

// The second input byte indexes this list modulo its length, so adding or reordering entries
// changes which kind a saved input stands for.
const char* const kExtensions[] = {"sub", "srt", "ssa", "txt", "son", "psd", "png", "bmp", "tga", "dmn",
                                   "dms", "ddz", "dbu", "dsh", "zip", "mpg", "mpa", "ac3", "wav"};

// Reads data[0] without a check, so the caller must have turned away empty input. The returned
// object is owned by the caller.
std::unique_ptr<QMimeData> Payload(World& w, const std::uint8_t* data, std::size_t size)
{
    auto mime = std::make_unique<QMimeData>();
    if ((data[0] & 1) == 0) {
        // The process id goes in front, lowest byte first: 0x1234 becomes 34 12 00 00. Even a
        // one-byte input therefore makes a block of four bytes, never an empty one.
        std::string block(4, '\0');
        const auto pid = std::uint32_t(::getpid());
        for (int i = 0; i < 4; ++i)
            block[std::size_t(i)] = char(pid >> (8 * i));
        block.append(reinterpret_cast<const char*>(data + 1), size - 1);
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, block.size());
        std::memcpy(GlobalLock(memory), block.data(), block.size());
        GlobalUnlock(memory);
        COleDataSource source;
        source.CacheGlobalData(CDragSrc::ObjectsFormat(), memory);
        mime.reset(source.MakeMimeData());
        return mime;
    }
    // One byte serves as index and as two flags. 0xC5 is 197, and 197 % 19 = 7 picks "bmp"; bits
    // 0x40 and 0x80 are both set, so the list becomes still.png, input.bmp, clip.mpg. A one-byte
    // input counts as 0: a lone "sub" file.
    const std::size_t pick = size > 1 ? data[1] : 0;
    const std::string file = w.home + "/input." + kExtensions[pick % std::size(kExtensions)];
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        // Opening with "wb" has already emptied the file, so an input of two bytes or fewer drops
        // an empty file, not the contents of an earlier run.
        if (size > 2)
            std::fwrite(data + 2, 1, size - 2, f);
        std::fclose(f);
    }
    QList<QUrl> urls{QUrl::fromLocalFile(QString::fromStdString(file))};
    if (pick & 0x40)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdString(w.home + "/clip.mpg")));
    if (pick & 0x80)
        urls.prepend(QUrl::fromLocalFile(QString::fromStdString(w.home + "/still.png")));
    mime->setUrls(urls);
    return mime;
}

// Picks the command a plain drop would use: the only item's id, or else the id of the default
// item. Both calls can answer -1 for "none", which becomes 0, as does a null or empty menu.
UINT DefaultOf(CMenu* menu)
{
    if (!menu || menu->GetMenuItemCount() < 1)
        return 0;
    const UINT chosen = menu->GetMenuItemCount() == 1 ? menu->GetMenuItemID(0) : menu->GetDefaultItem(0);
    return chosen == UINT(-1) ? 0 : chosen;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Start(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    World& w = Start(nullptr, nullptr);
    std::unique_ptr<QMimeData> mime = Payload(w, data, size);
    // Declared after mime, so it is destroyed first and never outlives the data it is attached to.
    COleDataObject object;
    object.Attach(mime.get());

    CDvdMenu* menu = w.project.AddMenu(-1, nullptr);
    CDvdTrack* track = w.project.AddTrack(-1, nullptr);
    w.canvas.menu = menu;
    CDvdMenuButton buttonPrototype;
    CDvdMenuDropZone zonePrototype;
    auto* button = menu ? static_cast<CDvdMenuButton*>(menu->AddItem(&buttonPrototype, -1)) : nullptr;
    auto* zone = menu ? static_cast<CDvdMenuDropZone*>(menu->AddItem(&zonePrototype, -1)) : nullptr;

    if (CDropHandler* handler = CreateDropHandlerChain(&object)) {
        for (DWORD kinds : {7u, 8u, 16u, 32u, 128u, 256u, 512u, 0u})
            handler->Accepts(kinds);
        // Both bytes must exist, or the point is 100, 100. Scaling gives x up to 765 and y up to
        // 510, inside the 768 x 576 canvas.
        handler->m_dropX = size > 3 ? data[2] * 3 : 100;
        handler->m_dropY = size > 3 ? data[3] * 2 : 100;
        if (menu && button && zone) {
            handler->GetMenuOnDropZone(&w.canvas, zone);
            handler->GetMenuOnButton(&w.canvas, button);
            const UINT command = DefaultOf(handler->GetMenuOnMenu(&w.canvas, menu));
            handler->DropOnMenu(&w.canvas, menu, command);
        }
        for (DWORD kinds : {8u, 16u, 32u}) {
            handler->GetMenuOnTimeline(kinds, 1, 0, nullptr);
            handler->GetMenuOnTimeline(kinds, 1, 1, track);
        }
        if (track) {
            // Shifts 8 by 0, 1 or 2, giving one of the kinds 8, 16 and 32 asked about above. An
            // input of 5 bytes gives 5 % 3 = 2, so 32.
            const DWORD kinds = DWORD(8) << (size % 3);
            const UINT command = DefaultOf(handler->GetMenuOnTimeline(kinds, 0, 0, track));
            handler->DropOnTimeline(kinds, 0, 0, track, command);
        }
        // The chain goes while the menu and track it was given still exist; handler must not be
        // used after this.
        handler->DeleteChain();
    }
    // The canvas outlives the run, so its pointer is cleared before Reset can leave it dangling.
    // The project, assets and queued answers are shared too; without this clean-up, one input's
    // outcome could depend on those before it.
    w.canvas.menu = nullptr;
    w.project.Reset();
    CAssetManager::Instance().Purge(false, true);
    CModalResponder::Get().Clear();
    uifuzz::FinishRun();
    return 0;
}
