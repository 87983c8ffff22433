// A dragged timeline head's payload: "CObjects" bytes of this process (so
// the reader goes past the process check) through GetCObjectsData accepting
// the head payload, then its drop handler on a row container of audio rows
// over a track: Accepts for every kind, the menu of every row, and one drop
// on the row the first byte picks. The payload names any window and any row;
// only a live row container of this program may be asked, about its rows.

#include "core/state/CGlobal.h"
#include "fuzz/FuzzScratch.h"
#include "fuzz/model/ModelFuzzSupport.h"
#include "fuzz/ui/UiFuzzSupport.h"
#include "model/objects/CDvdProject.h"
#include "model/objects/ModelClasses.h"
#include "model/tracks/CDvdTrack.h"
#include "platform/lang/CLangModule.h"
#include "platform/msg/MsgCore.h"
#include "platform/win/CModalResponder.h"
#include "platform/win/WinHost.h"
#include "ui/controls/CDragSrc.h"
#include "ui/controls/DropPayloads.h"
#include "ui/editors/CTimeLineBar.h"
#include "ui/editors/CTimeLineScale.h"
#include "ui/editors/CTimeLineStreams.h"

#include <QApplication>
#include <QMimeData>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

struct World {
    std::string home;
    CDvdProject project;
    CWnd owner;
    CTimeLineScale scale;
    CTimeLineBars rows;
};

World& Start(int* argc, char*** argv)
{
    static World* world = [&] {
        auto* w = new World;
        w->home = uifuzz::StartWindows("fuzz_head_payload", argc, argv);
        CGlobal::Instance().SetDocument(&w->project, nullptr);
        w->owner.CreateEx(0, nullptr, u"owner", WS_POPUP, RECT{0, 0, 900, 500}, nullptr, 0);
        w->scale.Create(WS_CHILD, &w->owner, 4102, TrackEditorMsg::WM_MARKER_MOVED, TrackEditorMsg::WM_MARKS_CHANGED,
                        TrackEditorMsg::WM_REFITTED, TrackEditorMsg::WM_DRAG_STATE, TrackEditorMsg::WM_MAKE_VISIBLE);
        w->rows.Create(CTimeLineAudio::Factory(), 8, &w->scale, TRUE, TRUE, &w->owner, RECT{0, 40, 900, 424}, 4104,
                       CTimeLineRowMessages(), TrackEditorMsg::WM_AUDIO_HEAD_SELECTED, WS_CHILD);
        return w;
    }();
    return *world;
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
    // The container is named by the first byte: this one, another window or
    // whatever the bytes say.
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
    std::unique_ptr<QMimeData> mime(source.MakeMimeData());
    COleDataObject object;
    object.Attach(mime.get());

    static const CRuntimeClass* const kAccepted[] = {RUNTIME_CLASS(CTimeLineBarHeadDragSrc)};
    CObList objects;
    CDvdTrack* track = w.project.AddTrack(-1, nullptr);
    w.rows.SetTrack(track, nullptr, TRUE);
    if (GetCObjectsData(&object, objects, kAccepted, int(std::size(kAccepted)))) {
        for (POSITION pos = objects.GetHeadPosition(); pos;) {
            auto* payload = dynamic_cast<CTimeLineBarHeadDragSrc*>(objects.GetNext(pos));
            if (!payload)
                continue;
            if (data[0] & 1)
                payload->m_container = w.rows.m_hWnd;
            else if (data[0] & 2)
                payload->m_container = w.owner.m_hWnd;
            std::unique_ptr<CDropHandler> handler(payload->CreateDropHandler());
            if (!handler)
                continue;
            for (DWORD kinds : {0u, 8u, 16u, 32u, 128u, 256u, 0xFFFFFFFFu})
                handler->Accepts(kinds);
            for (int row = -1; row <= 8; ++row)
                handler->GetMenuOnTimeline(128, row, row & 1, track);
            handler->DropOnTimeline(DWORD(128) << (data[0] >> 7), int(data[0] >> 2) % 10 - 1, 1, track, 0);
        }
    }
    while (!objects.IsEmpty())
        delete objects.RemoveHead();
    w.rows.SetTrack(nullptr, nullptr, TRUE);
    w.project.Reset();
    CModalResponder::Get().Clear();
    // What the rows posted (refits, repaints) is handled before the next input.
    PumpPendingMessages();
    QApplication::processEvents();
    return 0;
}
