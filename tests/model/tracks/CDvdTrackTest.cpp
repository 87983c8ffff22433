/*
 * Checks how a DVD track keeps its marks, stories, audio slots, subtitle streams and links: what a
 * new track reports, what it refuses, and what survives deletion, cloning and a trip through an
 * archive. Tests in the CDvdTrackTest suite build their tracks in memory, while those on
 * TrackMediaTest attach video that ffmpeg makes first. Small helpers turn a track's order of marks
 * or audio slots into plain vectors, so that a whole layout is compared at once. Link slots share
 * one numbering: the track's own slots are 0 to 5, and the marks follow from slot 6 in their
 * order.
 */
#include "tests/model/tracks/TrackTestSupport.h"

#include "core/md5/MD5.h"
#include "core/text/CResString.h"
#include "core/text/DvdErr.h"
#include "model/objects/CProjLoadScope.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "model/tracks/CDvdTrackStory.h"
#include "model/tracks/CDvdTrackSubpic.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using tracktest::TrackMediaTest;
using assettest::U;

namespace {

// GetNextMark moves pos on as it hands back each mark, and the loop ends when pos turns null. A
// track without marks gives an empty vector.
std::vector<int> Frames(const CDvdTrack& track)
{
    std::vector<int> frames;
    for (POSITION pos = track.GetFirstMarkPosition(); pos;)
        frames.push_back(track.GetNextMark(pos)->GetFrame());
    return frames;
}

/// The audio slots as language indexes (the tests mark slots by language);
/// -1 for an empty slot.
std::vector<int> SlotsByLanguage(const CDvdTrack& track)
{
    std::vector<int> slots;
    for (int slot = 0; slot < CDvdTrack::kAudioSlots; ++slot) {
        // GetAudio needs somewhere to write the stream number, but only the emptiness of the
        // returned token counts here.
        int stream = 0;
        slots.push_back(track.GetAudio(stream, slot).IsEmpty() ? -1 : track.GetAudioLanguage(slot));
    }
    return slots;
}

// Stores the track as a CObject and reads it back by its runtime class, so object creation is
// tested along with the data. The caller owns the result.
std::unique_ptr<CDvdTrack> RoundTrip(CDvdTrack& track)
{
    const Bytes bytes = StoreBytes([&](CArchive& ar) { ar << static_cast<CObject*>(&track); });
    std::unique_ptr<CDvdTrack> loaded;
    LoadBytes(bytes, [&](CArchive& ar) {
        // The scope is opened before ReadObject and closes after it returns, so the whole read
        // runs inside it.
        CProjLoadScope scope;
        loaded.reset(static_cast<CDvdTrack*>(ar.ReadObject(RUNTIME_CLASS(CDvdTrack))));
    });
    return loaded;
}

} // namespace

// The track is built inside the loop, after the setting is changed, because its frame rate comes
// from the setting in force. The second rate is 30000/1001.
TEST(CDvdTrackTest, NewTrackValues)
{
    SettingGuard guard(CGlobal::SETTING_ISPAL);
    for (const int pal : {1, 0}) {
        CGlobal::Instance().SetSettingInt(CGlobal::SETTING_ISPAL, pal);
        CDvdTrack track;
        EXPECT_DOUBLE_EQ(track.GetFrameRate(), pal ? 25.0 : 29.97002997002997);
        EXPECT_DOUBLE_EQ(track.GetDuration(), 0.0);
        EXPECT_DOUBLE_EQ(track.GetVideoDuration(), 0.0);
        EXPECT_EQ(track.GetByteRate(), 0);
        EXPECT_EQ(track.GetMarkCount(), 0);
        // Without a video the wide state is -1, neither yes nor no, and IsVideoPAL is 0 even when
        // the setting says PAL.
        EXPECT_EQ(track.IsVideoWide(), -1);
        EXPECT_EQ(track.IsVideoPAL(), 0);
        EXPECT_EQ(track.CountEmptyAudioSlots(), 8);
        EXPECT_EQ(track.FindFreeAudioSlot(), 0);
        EXPECT_EQ(track.GetLinkSlotCount(), 6);
        BOOL letterbox = FALSE;
        BOOL panScan = TRUE;
        track.GetWideDisplayModes(letterbox, panScan);
        EXPECT_TRUE(letterbox);
        EXPECT_FALSE(panScan);
    }
}

// The slots -1 and 8 lie just outside the range 0 to 7. Setters must ignore them, and getters must
// answer with a neutral value instead of indexing an array.
TEST(CDvdTrackTest, SlotsAndStreamsOutsideTheRange)
{
    CDvdTrack track;
    for (const int slot : {-1, 8}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(track.SetAudio(CAssetToken(u"/none.ac3"), 0, slot), BAD_PARAM);
        // Starting from 5 shows that a failed lookup overwrites the out parameter with -1 and does
        // not leave the old number standing.
        int stream = 5;
        EXPECT_TRUE(track.GetAudio(stream, slot).IsEmpty());
        EXPECT_EQ(stream, -1);
        EXPECT_EQ(track.GetAudioInfo(stream, slot), nullptr);
        track.SetAudioLanguage(slot, 3);
        EXPECT_EQ(track.GetAudioLanguage(slot), 0);
        track.ClearAudio(slot);
        EXPECT_EQ(track.GetAudioStreamOrdinal(slot), -1);
        // Here the source is out of range, while the subtitle move below gets a bad destination,
        // so between them both arguments are covered.
        EXPECT_EQ(track.MoveAudioStream(slot, 0), 0);
        EXPECT_EQ(track.GetSubpicList(slot), nullptr);
        track.SetSubpicLanguage(slot, 3);
        EXPECT_EQ(track.GetSubpicLanguage(slot), 0);
        track.ClearSubpicStream(slot);
        EXPECT_EQ(track.MoveSubpicStream(0, slot), 0);
        EXPECT_EQ(track.GetSubpicStreamOrdinal(slot), -1);
    }
}

// Marks are sorted by frame, and a mark with an equal frame goes behind those already there. That
// is why the second mark at 500 gets index 2.
TEST(CDvdTrackTest, MarkOrderAndLimit)
{
    CDvdTrack track;
    CDvdTrackMark* first500 = track.AddMark(0, 500, nullptr);
    track.AddMark(0, 100, nullptr);
    CDvdTrackMark* second500 = track.AddMark(0, 500, u"again");
    EXPECT_EQ(Frames(track), (std::vector<int>{100, 500, 500}));
    EXPECT_EQ(track.GetMarkIndex(first500), 1);
    EXPECT_EQ(track.GetMarkIndex(second500), 2);
    EXPECT_EQ(track.GetCurrentMark(), nullptr);
    // Moving a mark: change the frame, insert with the moving flag.
    first500->SetFrame(50);
    // Frame 50 now sorts before 100, so the mark's index falls from 1 to 0.
    EXPECT_EQ(track.InsertMark(first500, TRUE), 1);
    EXPECT_EQ(track.GetMarkIndex(first500), 0);
    // The assertion also ends the loop: if AddMark failed early, the count would never reach 99
    // and the loop would not stop.
    while (track.GetMarkCount() < 99)
        ASSERT_NE(track.AddMark(0, 1000, nullptr), nullptr);
    EXPECT_EQ(track.AddMark(0, 2000, nullptr), nullptr); // the 100th
    // This mark lives on the stack, so the track must not take it. The full list refuses it with
    // 0.
    CDvdTrackMark loose(0, &track);
    EXPECT_EQ(track.InsertMark(&loose, FALSE), 0);
    // With TRUE one mark stays behind.
    track.RemoveAllMarks(TRUE);
    EXPECT_EQ(track.GetMarkCount(), 1);
}

// A display name starts with the track's name. The first mark, having no name, shows that alone; a
// named mark adds its own, and a later unnamed one adds its chapter number, counted from 1.
TEST(CDvdTrackTest, MarkNamesCaptionsAndNeighbours)
{
    CDvdTrack track;
    track.SetName(u"Intro");
    CDvdTrackMark* one = track.AddMark(0, 0, nullptr);
    CDvdTrackMark* two = track.AddMark(0, 10, u"Middle");
    CDvdTrackMark* three = track.AddMark(0, 20, nullptr);
    EXPECT_EQ(one->GetDisplayName().ToUtf8(), "Intro");
    EXPECT_EQ(two->GetDisplayName().ToUtf8(), "Intro:Middle");
    EXPECT_EQ(three->GetDisplayName().ToUtf8(), "Intro:Chapter 3");
    EXPECT_EQ(one->GetNextMark(), two);
    EXPECT_EQ(one->GetPrevMark(), nullptr);
    EXPECT_EQ(three->GetPrevMark(), two);
    // Slot 8 is the third mark, since 6 + 2 = 8, and slot 7 is the second. Slot 9 has no mark
    // behind it and gives an empty name.
    EXPECT_EQ(track.GetLinkSlotName(8).ToUtf8(), "Chapter 3:End action");
    EXPECT_EQ(track.GetLinkSlotName(7).ToUtf8(), "Middle:End action");
    EXPECT_EQ(track.GetLinkSlotSource(7), CLinkSlots::SOURCE_MARK);
    EXPECT_EQ(track.GetLinkSlotNoneText(1), CString(CResString(192, RESSTR_PARENS)));
    EXPECT_EQ(track.GetLinkSlotNoneText(0), CString());
    EXPECT_EQ(track.GetLinkSlotName(9), CString());
    three->SetCurrent(TRUE);
    EXPECT_EQ(track.GetCurrentMark(), three);
    CDvdTrackMark orphan;
    EXPECT_EQ(orphan.GetIndex(), -1);
    EXPECT_EQ(orphan.GetNextMark(), nullptr);
    EXPECT_EQ(orphan.GetDisplayName(), CString(CResString(71)));
    // The order matters: once locked, the mark ignores the new frame and stays at 0.
    one->SetLocked(TRUE);
    one->SetFrame(5);
    EXPECT_EQ(one->GetFrame(), 0);
}

// A deleted mark must vanish from whatever points at it: the stories, the track's current mark and
// the jumps of other marks. A pointer left behind would dangle.
TEST(CDvdTrackTest, DeletingAMark)
{
    CDvdTrack track;
    CDvdTrackMark* start = track.AddMark(0, 0, nullptr);
    start->SetLocked(TRUE);
    CDvdTrackMark* later = track.AddMark(0, 50, nullptr);
    auto* story = new CDvdTrackStory(&track);
    // Adding the same mark twice reports success both times, so the deletion below must leave no
    // entry for it, however the second call was handled.
    EXPECT_EQ(story->AddMark(later), 1);
    EXPECT_EQ(story->AddMark(later), 1);
    // A story takes marks of type 0 from its own track. This one has the right track but type 1,
    // and the next has the right type but another track.
    CDvdTrackMark typeOne(1, &track);
    CDvdTrack other;
    CDvdTrackMark foreign(0, &other);
    EXPECT_EQ(story->AddMark(&typeOne), 0);
    EXPECT_EQ(story->AddMark(&foreign), 0);
    track.AddStory(story);
    track.SetCurrentMark(later);
    track.SetLinkSlotTarget(6, later); // the start mark jumps to the later one
    // A locked mark is deleted only when the second argument is TRUE, as the later call on the
    // same mark shows.
    EXPECT_EQ(track.DeleteMark(start, FALSE), 0);
    EXPECT_EQ(track.DeleteMark(later, FALSE), 1);
    EXPECT_EQ(story->GetMarkCount(), 0); // the dying mark left the story first
    EXPECT_EQ(track.GetCurrentMark(), nullptr);
    EXPECT_EQ(start->GetTarget(), nullptr);
    EXPECT_EQ(track.DeleteMark(start, TRUE), 1);
    EXPECT_EQ(track.GetMarkCount(), 0);
    EXPECT_EQ(track.DeleteMark(&foreign, TRUE), 0);
}

// Cloning must redirect links that stay within the track, whether to a mark or to the track
// itself, to their counterparts in the copy. A link to another track keeps its target.
TEST(CDvdTrackTest, CopyKeepsJumpsWithinTheTrack)
{
    // Declared first, so it is destroyed last and outlives the tracks that link to it.
    CDvdTrack other;
    CDvdTrack track;
    track.SetName(u"Main");
    for (int i = 0; i < 3; ++i)
        track.AddMark(0, i * 100, nullptr);
    CDvdTrackMark* first = track.GetMarkAt(track.GetFirstMarkPosition());
    track.SetLinkSlotTarget(8, first);   // mark 3 jumps to mark 1
    track.SetLinkSlotTarget(0, &other);  // the end leads elsewhere
    track.SetLinkSlotTarget(1, &track);  // a key leads to the track itself
    auto* story = new CDvdTrackStory(&track);
    story->AddMark(first);
    track.AddStory(story);
    std::unique_ptr<CDvdTrack> copy(static_cast<CDvdTrack*>(track.Clone()));
    CDvdTrackMark* copyFirst = copy->GetMarkAt(copy->GetFirstMarkPosition());
    EXPECT_NE(copyFirst, first);
    EXPECT_EQ(copyFirst->GetTrack(), copy.get());
    EXPECT_EQ(copy->GetLinkSlotTarget(8), copyFirst);
    EXPECT_EQ(copy->GetLinkSlotTarget(0), &other);
    EXPECT_EQ(copy->GetLinkSlotTarget(1), copy.get());
    EXPECT_EQ(CString(copy->GetName()), CString(u"Main"));
    ASSERT_EQ(copy->GetStoryCount(), 1);
    POSITION pos = copy->GetFirstStoryPosition();
    CDvdTrackStory* copyStory = copy->GetNextStory(pos);
    POSITION m = copyStory->GetFirstMarkPosition();
    EXPECT_EQ(copyStory->GetNextMark(m), copyFirst);
    // Emptying the original proves that the copy's jump does not depend on the original's marks.
    track.RemoveAllMarks(FALSE);
    EXPECT_EQ(copy->GetLinkSlotTarget(8), copyFirst);
}

// The archive keeps names, frames, targets, languages and display modes, but not stories or the
// locked state of a mark.
TEST(CDvdTrackTest, RecordDropsStoriesAndLocksAndReadsLanguagesInRange)
{
    CDvdTrack track;
    track.SetName(u"Kept");
    CDvdTrackMark* start = track.AddMark(0, 0, u"Start");
    start->SetLocked(TRUE);
    track.AddMark(0, 75, nullptr)->SetTarget(&track);
    track.AddStory(new CDvdTrackStory(&track));
    // The setter is given a number beyond the known languages, and after loading it reads as 0.
    // The valid 12 comes back unchanged.
    track.SetSubpicLanguage(3, 200); // no such language
    track.SetAudioLanguage(7, 12);
    track.SetWideDisplayModes(FALSE, TRUE);
    std::unique_ptr<CDvdTrack> loaded = RoundTrip(track);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetStoryCount(), 0);
    EXPECT_EQ(Frames(*loaded), (std::vector<int>{0, 75}));
    POSITION pos = loaded->GetFirstMarkPosition();
    CDvdTrackMark* first = loaded->GetNextMark(pos);
    CDvdTrackMark* second = loaded->GetNextMark(pos);
    EXPECT_FALSE(first->IsLocked());
    EXPECT_EQ(CString(first->GetName()), CString(u"Start"));
    EXPECT_EQ(first->GetTrack(), loaded.get());
    EXPECT_EQ(second->GetTarget(), loaded.get());
    EXPECT_EQ(loaded->GetSubpicLanguage(3), 0);
    EXPECT_EQ(loaded->GetAudioLanguage(7), 12);
    BOOL letterbox = TRUE;
    BOOL panScan = FALSE;
    loaded->GetWideDisplayModes(letterbox, panScan);
    EXPECT_FALSE(letterbox);
    EXPECT_TRUE(panScan);
}

// A video that breaks a rule is refused with a code. If that code is overridable, a second call
// with TRUE takes the video anyway.
TEST_F(TrackMediaTest, VideoComplianceOverrideAndOneLockedMark)
{
    CDvdTrack track;
    EXPECT_EQ(track.SetVideo(CAssetToken(U(Media("missing.mpg"))), FALSE), ASSET_CANNOT_LOAD);
    const CAssetToken highGop = Video("gop18.mpg", 18);
    track.AddMark(0, 40, nullptr);
    const int code = track.SetVideo(highGop, FALSE);
    EXPECT_EQ(code, MPEG_COMPLIANT_VID_HIGHGOP);
    EXPECT_TRUE(CDvdTrack::IsOverridableVideoError(code));
    EXPECT_FALSE(CDvdTrack::IsOverridableVideoError(MPEG_COMPLIANT_VID_HIGHGOP + 1));
    EXPECT_TRUE(track.GetVideo().IsEmpty()); // nothing changed
    EXPECT_EQ(Frames(track), std::vector<int>{40});
    track.AddStory(new CDvdTrackStory(&track));
    EXPECT_EQ(track.SetVideo(highGop, TRUE), 0);
    EXPECT_EQ(track.GetVideo(), highGop);
    // Accepting a video replaces the old marks with a single locked one at frame 0, so the mark at
    // 40 is gone, and the story with it.
    ASSERT_EQ(Frames(track), std::vector<int>{0});
    EXPECT_TRUE(track.GetMarkAt(track.GetFirstMarkPosition())->IsLocked());
    EXPECT_EQ(track.GetStoryCount(), 0);
    EXPECT_EQ(track.IsVideoPAL(), 1);
    EXPECT_EQ(track.IsVideoWide(), 0);
    EXPECT_DOUBLE_EQ(track.GetFrameRate(), 25.0);
    EXPECT_DOUBLE_EQ(track.GetVideoDuration(), 2.0);
}

// Several slots may carry the same stream of one file, so the language numbers serve as labels
// that show where each slot's content went after a move.
TEST_F(TrackMediaTest, AudioSlotsMovesAndOrdinals)
{
    const CAssetToken video = Video();
    CDvdTrack track;
    ASSERT_EQ(track.SetVideo(video, FALSE), 0);
    EXPECT_GT(track.GetByteRate(), 0);
    // The chosen stream is checked: the 32 kHz stream is refused, a stream the
    // file lacks is invalid, and a refusal changes nothing.
    const int refused = track.SetAudio(video, 1, 0);
    EXPECT_TRUE(refused == 330 || refused == 331) << refused;
    EXPECT_EQ(track.SetAudio(video, 2, 0), ASSET_INVALID);
    int stream = 9;
    EXPECT_TRUE(track.GetAudio(stream, 0).IsEmpty());
    // Slot 1 is left empty on purpose, to give the ordinals and the first move a gap.
    for (const int slot : {0, 2, 3}) {
        ASSERT_EQ(track.SetAudio(video, 0, slot), 0);
        track.SetAudioLanguage(slot, slot + 1);
    }
    EXPECT_EQ(track.GetAudioStreamOrdinal(0), 0);
    EXPECT_EQ(track.GetAudioStreamOrdinal(1), -1);
    // The ordinal counts the filled slots before this one: only slot 0 is filled, so slot 2 gets
    // 1.
    EXPECT_EQ(track.GetAudioStreamOrdinal(2), 1);
    EXPECT_EQ(track.GetAudioStreamOrdinal(3), 2);
    // Three slots use the file, but all of them take stream 0, so only bit 0 is set.
    EXPECT_EQ(track.GetAudioStreamMask(video), 1u);
    EXPECT_EQ(track.CountEmptyAudioSlots(), 5);
    EXPECT_EQ(track.FindFreeAudioSlot(), 1);
    ASSERT_NE(track.GetAudioInfo(stream, 2), nullptr);
    EXPECT_EQ(stream, 0);
    EXPECT_NEAR(track.GetDuration(), 2.0, 0.1);

    EXPECT_EQ(track.MoveAudioStream(3, 3), 0);
    // The languages were 1, -, 3, 4. The 4 goes to slot 0 and pushes the 1 into the gap at slot 1,
    // where the shifting stops, so the 3 stays in slot 2.
    EXPECT_EQ(track.MoveAudioStream(3, 0), 1);
    EXPECT_EQ(SlotsByLanguage(track), (std::vector<int>{4, 1, 3, -1, -1, -1, -1, -1}));

    for (int slot = 0; slot < CDvdTrack::kAudioSlots; ++slot) {
        ASSERT_EQ(track.SetAudio(video, 0, slot), 0);
        track.SetAudioLanguage(slot, slot + 1);
    }
    // With no gap, every slot between source and destination shifts by one, and the move back
    // restores the order.
    EXPECT_EQ(track.MoveAudioStream(0, 7), 1);
    EXPECT_EQ(SlotsByLanguage(track), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 1}));
    EXPECT_EQ(track.MoveAudioStream(7, 0), 1);
    EXPECT_EQ(SlotsByLanguage(track), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Clearing also resets the language, which was 5 here.
    track.ClearAudio(4);
    EXPECT_EQ(track.GetAudioLanguage(4), 0);
    EXPECT_EQ(track.GetAudioStreamOrdinal(4), -1);
}

// The digest must change with the audio and video used, and stay the same for edits that leave
// them alone.
TEST_F(TrackMediaTest, DigestFollowsMediaNotMarks)
{
    const CAssetToken video = Video();
    CDvdTrack track;
    ASSERT_EQ(track.SetVideo(video, FALSE), 0);
    // The track is captured by reference, so each call digests its state at that moment.
    const auto digest = [&track] {
        MD5 md5;
        track.AddToDigest(md5);
        return md5.GetHexDigest();
    };
    const auto before = digest();
    track.AddMark(0, 10, nullptr);
    track.SetAudioLanguage(0, 4);
    EXPECT_EQ(digest(), before);
    ASSERT_EQ(track.SetAudio(video, 0, 0), 0);
    EXPECT_NE(digest(), before);
}
