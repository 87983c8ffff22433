// The DVD map over tracks with real video: a track's node shows its poster
// frame, and a play list's first entry gives the play list's node the
// track's picture.

#include "tests/ui/editors/TimeLineTestSupport.h"

#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "ui/editors/CWndDvdMapCanvas.h"
#include "ui/editors/CWndDvdMapEditor.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using timelinetest::SamePicture;
using timelinetest::TimeLineTest;

TEST_F(TimeLineTest, APlayListsFirstEntryGivesItsNodeTheTracksPicture)
{
    CDvdTrack* track = TrackWith("short");
    CDvdPlayList* list = bound->project.AddPlayList(-1, nullptr);
    CWndDvdMapCanvas canvas;
    ASSERT_TRUE(canvas.Create(&owner, RECT{0, 0, 1000, 400}, WS_CHILD | WS_VISIBLE, 4097,
                              CWndDvdMapEditor::WM_CANVAS_CHANGE, CWndDvdMapEditor::WM_CANVAS_SELECTION,
                              CWndDvdMapEditor::WM_CANVAS_ACTIVATE));
    canvas.Rebuild();
    CCanvasMapObj* trackNode = canvas.FindNodeOf(track);
    CCanvasMapObj* listNode = canvas.FindNodeOf(list);
    ASSERT_NE(trackNode->GetThumbnail(), nullptr);
    EXPECT_EQ(trackNode->GetThumbnail()->GetWidth(), CCanvasMapObj::kThumbWidth);
    EXPECT_EQ(trackNode->GetThumbnail()->GetHeight(), CCanvasMapObj::kThumbHeight);
    EXPECT_EQ(listNode->GetThumbnail(), nullptr);

    // A link dragged from the play list onto the track, twice: the entry is
    // appended even when it is there already.
    canvas.SetMode(canvas.GetMode() & ~(CWndDvdMapCanvas::MODE_MOVE | CWndDvdMapCanvas::MODE_ALL_LINKS));
    auto centre = [&](CCanvasMapObj* node) {
        RECT r;
        node->GetRect(&r, canvas.GetZoom());
        return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    };
    for (int drop = 1; drop <= 2; ++drop) {
        canvas.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, centre(listNode));
        canvas.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, centre(trackNode));
        canvas.SendMessage(WM_LBUTTONUP, 0, centre(trackNode));
        EXPECT_EQ(list->GetCount(), drop);
    }
    ASSERT_NE(listNode->GetThumbnail(), nullptr);
    EXPECT_TRUE(SamePicture(*listNode->GetThumbnail(), *trackNode->GetThumbnail()));
    const int links = CWndDvdMapCanvas::MODE_MAIN_LINKS | CWndDvdMapCanvas::MODE_ALL_LINKS;
    EXPECT_EQ(canvas.GetMode() & links, links);
    canvas.DestroyWindow();
}

}  // namespace
