#pragma once
// Whole projects built in code for the round-trip tests, the fuzzer's seeds
// and the undo benchmark. Media tokens may be empty: the parts that need
// media are then left out.

#include "assets/core/CAssetToken.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CMenuVisual.h"
#include "model/objects/CDvdProject.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "model/tracks/CDvdTrackStory.h"
#include "model/tracks/CDvdTrackSubpic.h"

namespace projectfixture {

struct Shape {
    int menus = 3;
    int buttons = 2;          // per menu
    int tracks = 3;
    int marks = 2;            // per track, besides the start mark
    int textSubpics = 2;      // per track, in stream 0
    int pictureSubpics = 1;   // per track, in stream 3
    int audioSlots = 1;       // per track, taken from the video
    int playLists = 2;
};

inline CDvdMenuButton* AddButton(CDvdMenu& menu, int index)
{
    CDvdMenuButton prototype;
    auto* button = static_cast<CDvdMenuButton*>(menu.AddItem(&prototype, -1));
    if (!button)
        return nullptr;
    const RECT rect{10 + 50 * (index % 12), 20 + 60 * (index / 12), 50 + 50 * (index % 12), 60 + 60 * (index / 12)};
    button->SetButtonRect(rect);
    CString caption;
    caption.Format(u"Button %d", index + 1);
    button->GetText().SetText(caption);
    return button;
}

/// Menus with buttons jumping to tracks, marks, play lists and other
/// buttons; tracks with video, audio, named marks with end targets, text
/// and picture subpictures in two streams and a story; play lists of the
/// tracks; first play, keys, and the second menu current, whose end target
/// is the last track (so that track is first written inside a menu).
inline void Build(CDvdProject& project, const CAssetToken& video, const CAssetToken& picture,
                  const Shape& shape = Shape())
{
    for (int m = 0; m < shape.menus; ++m) {
        CDvdMenu* menu = project.AddMenu(-1, nullptr);
        if (!picture.IsEmpty())
            menu->GetBackground()->GetVisual()->SetSource(picture);
        for (int b = 0; b < shape.buttons; ++b)
            AddButton(*menu, b);
    }
    for (int t = 0; t < shape.tracks; ++t) {
        CDvdTrack* track = project.AddTrack(-1, nullptr);
        if (!video.IsEmpty()) {
            track->SetVideo(video, TRUE);
            for (int slot = 0; slot < shape.audioSlots; ++slot) {
                track->SetAudio(video, 0, slot);
                track->SetAudioLanguage(slot, slot + 1);
            }
        } else {
            track->AddMark(0, 0, nullptr)->SetLocked(TRUE);
        }
        for (int k = 1; k <= shape.marks; ++k) {
            CString name;
            name.Format(u"Scene %d", k);
            CDvdTrackMark* mark = track->AddMark(0, 25 * k, name);
            mark->SetTarget(project.GetMenuAt(k % project.GetMenuCount()));
        }
        for (int i = 0; i < shape.textSubpics; ++i) {
            auto* item = new CDvdTrackSubpic(track);
            item->SetTimeSpan(10 * i, 8);
            CString text;
            text.Format(u"Line %d", i + 1);
            item->GetText().SetText(text);
            item->AppendToStream(0, nullptr, nullptr);
        }
        for (int i = 0; i < shape.pictureSubpics && !picture.IsEmpty(); ++i) {
            auto* item = new CDvdTrackSubpic(track);
            item->SetMode(CDvdTrackSubpic::MODE_PICTURE);
            item->SetImage(picture);
            item->SetTimeSpan(20 * i, 15);
            item->SetPosition(8, 16);
            item->AppendToStream(3, nullptr, nullptr);
        }
        track->SetSubpicLanguage(0, 3);
        auto* story = new CDvdTrackStory(track);
        for (POSITION pos = track->GetFirstMarkPosition(); pos;)
            story->AddMark(track->GetNextMark(pos));
        track->AddStory(story);
        track->SetTarget(project.GetMenuAt(0));
        track->GetRemoteCtrl().SetKeyTarget(1, project.GetMenuAt(0));
    }
    for (int p = 0; p < shape.playLists; ++p) {
        CDvdPlayList* list = project.AddPlayList(-1, nullptr);
        for (int t = 0; t < project.GetTrackCount(); ++t)
            list->InsertAt(project.GetTrackAt(t), list->GetCount());
        list->SetTarget(project.GetMenuAt(0));
    }
    // Button jumps: tracks, chapter marks, play lists and a neighbour's proxy.
    for (int m = 0; m < project.GetMenuCount(); ++m) {
        CDvdMenu* menu = project.GetMenuAt(m);
        for (int b = 0; b < menu->GetButtonCount(); ++b) {
            CDvdMenuButton* button = menu->GetButtonAt(b);
            CDvdTrack* track = project.GetTrackAt((m + b) % project.GetTrackCount());
            switch (b % 4) {
            case 0:
                button->SetTarget(track);
                break;
            case 1: {
                POSITION pos = track->GetMarkListTail();
                button->SetTarget(track->GetMarkAt(pos));
                break;
            }
            case 2:
                button->SetTarget(project.GetPlayListCount() ? project.GetPlayListAt(0) : nullptr);
                break;
            default:
                button->SetTarget(menu->GetButtonAt(0)->GetTargetProxy());
                break;
            }
        }
        menu->SetReturnTarget(project.GetMenuAt(0));
    }
    if (project.GetMenuCount() > 1 && project.GetTrackCount() > 0) {
        project.GetMenuAt(1)->SetTarget(project.GetTrackAt(project.GetTrackCount() - 1));
        project.SetCurrentMenu(project.GetMenuAt(1));
    }
    project.SetCurrentTrack(project.GetTrackAt(0));
    project.SetCurrentPlayList(project.GetPlayListAt(1));
    project.SetFirstPlay(project.GetMenuAt(0));
    project.GetRemoteCtrl().SetKeyTarget(0, project.GetMenuAt(0));
    project.GetRemoteCtrl().SetKeyTarget(1, project.GetMenuAt(0));
    project.GetRemoteCtrl().SetKeyTarget(3, project.GetTrackAt(0));
}

} // namespace projectfixture
