// Menus: display modes and canvas sizes, rescaling, item limits and names,
// neighbour search, copies, link slots, durations, audio checks against the
// other menus, the byte-rate estimate and the record.

#include "CDvdMenuTestSupport.h"

#include "core/md5/MD5.h"
#include "core/text/CResString.h"
#include "core/text/DvdErr.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuDropZone.h"
#include "model/menus/CDvdMenuText.h"
#include "model/objects/CProjLoadScope.h"
#include "varnel/VarnelEstimate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <vector>

namespace {

// AddItem stores an item of its own rather than the prototype, which dies on return, so tests must
// work with the returned pointer. The menu owns that button. An index of -1 appends, and a full
// menu gives nullptr, which the cast passes through.
CDvdMenuButton* AddButton(CDvdMenu& menu, RECT rect)
{
    CDvdMenuButton prototype;
    prototype.SetButtonRect(rect);
    return static_cast<CDvdMenuButton*>(menu.AddItem(&prototype, -1));
}

/// A menu read back from its record, with the load scope a project read has.
std::unique_ptr<CDvdMenu> ReadMenu(const Bytes& bytes)
{
    CDvdMenu* read = nullptr;
    LoadBytes(bytes, [&](CArchive& ar) {
        // The scope has to be open before ReadObject runs and closes when the lambda ends, also
        // when the read throws. The finished menu outlives it and passes to the caller through the
        // unique_ptr.
        CProjLoadScope scope;
        read = static_cast<CDvdMenu*>(ar.ReadObject(RUNTIME_CLASS(CDvdMenu)));
    });
    return std::unique_ptr<CDvdMenu>(read);
}

/// A project whose menus SetAudio compares.
class MenuProject : public BoundProject, public CDvdMenuProject {
public:
    int GetMenuCount() const override { return static_cast<int>(menus.size()); }
    CDvdMenu* GetMenuAt(int index) const override
    {
        return index >= 0 && index < GetMenuCount() ? menus[static_cast<std::size_t>(index)] : nullptr;
    }
    // Borrowed pointers: the tests own the menus and fill this list themselves.
    std::vector<CDvdMenu*> menus;
};

} // namespace

TEST(CDvdMenuTest, EstimatesFromTheDefaultSettings)
{
    // 2048-byte packs carrying one packet: 2012 bytes of payload each.
    EXPECT_EQ(VarnelEstimateMuxSize(0), 0u);
    EXPECT_EQ(VarnelEstimateMuxSize(2012), 2048u);
    // The estimate grows in proportion instead of by whole packs: one byte over a full payload
    // adds about 1.02 bytes, rounded up to 2, and not another 2048.
    EXPECT_EQ(VarnelEstimateMuxSize(2013), 2050u); // ceil(2048 * 2013 / 2012)
    // The largest 32-bit input has a result above 32 bits, so both the product and the return
    // value need a wider type.
    EXPECT_EQ(VarnelEstimateMuxSize(0xFFFFFFFFu), static_cast<std::uint64_t>(std::ceil(2048.0 * 0xFFFFFFFFu / 2012)));
    EXPECT_EQ(VarnelEncoderRate(1), 1000000);
    // A rate of 0 is treated like 1, so the encoder rate does not drop to zero.
    EXPECT_EQ(VarnelEncoderRate(0), 1000000);
}

TEST(CDvdMenuTest, ModesStreamsAndCanvasSizes)
{
    SettingGuard pal(CGlobal::SETTING_ISPAL);
    // This must come before the menu is built: the test never calls SetPAL(TRUE), so the 768 by
    // 576 canvas comes from this setting.
    CGlobal::Instance().SetSetting(CGlobal::SETTING_ISPAL, u"1");
    CDvdMenu menu;
    EXPECT_EQ(menu.GetCanvasWidth(), 768);
    EXPECT_EQ(menu.GetCanvasHeight(), 576);
    struct Row {
        int mode, streams, limit, width;
    };
    // The button limit is 36 shared among the streams: 36 / 2 = 18 and 36 / 3 = 12. Mode 0 comes
    // last so that the way back from a wide canvas to 768 is checked too.
    const Row rows[] = {{1, 2, 18, 1024}, {2, 2, 18, 1024}, {3, 3, 12, 1024}, {0, 1, 36, 768}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        menu.SetDisplayMode(row.mode);
        EXPECT_EQ(menu.GetSubpicStreamCount(), row.streams);
        EXPECT_EQ(menu.GetMaxButtons(), row.limit);
        EXPECT_EQ(menu.GetCanvasWidth(), row.width);
    }
    // An explicit argument asks about that mode instead of the current one. 4 is past the last
    // mode, and the two calls report this differently: -1 for the streams, 0 for the limit.
    EXPECT_EQ(menu.GetSubpicStreamCount(4), -1);
    EXPECT_EQ(menu.GetMaxButtons(4), 0);
    menu.SetDisplayMode(2);
    EXPECT_EQ(menu.GetStreamDisplayType(1), 2);
    // Mode 2 has two streams, 0 and 1, so index 3 is out of range and gives -1.
    EXPECT_EQ(menu.GetStreamDisplayType(3), -1);
    // The menu is still in mode 2 here. Without PAL the two canvas shapes differ in height as
    // well, 480 against 540, so a mode switch there changes both dimensions.
    menu.SetPAL(FALSE);
    EXPECT_EQ(menu.GetCanvasWidth(), 854);
    EXPECT_EQ(menu.GetCanvasHeight(), 480);
    menu.SetDisplayMode(0);
    EXPECT_EQ(menu.GetCanvasWidth(), 720);
    EXPECT_EQ(menu.GetCanvasHeight(), 540);
}

TEST(CDvdMenuTest, WideningScalesFramesAndMovesTextsByTheirCentres)
{
    SettingGuard pal(CGlobal::SETTING_ISPAL);
    CGlobal::Instance().SetSetting(CGlobal::SETTING_ISPAL, u"1");
    CDvdMenu menu;
    CDvdMenuButton* button = AddButton(menu, {100, 100, 220, 190});
    CDvdMenuText prototype;
    auto* text = static_cast<CDvdMenuText*>(menu.AddItem(&prototype, -1));
    text->GetText().SetText(u"Title");
    // The text is centred on x = 301. Widening by 1024 / 768 takes that to 401.33, cut to 401, so
    // the whole text should shift by 100.
    text->SetAnchor({301, 288});
    const RECT before = text->GetBounds();
    menu.SetDisplayMode(1);
    const RECT b = button->GetButtonRect();
    // Both edges are scaled by 4 / 3 and cut to whole units: 100 becomes 133 and 220 becomes 293.
    // Top and bottom stay because the PAL canvas keeps its height.
    EXPECT_EQ(b.left, 133);
    EXPECT_EQ(b.top, 100);
    EXPECT_EQ(b.right, 293);
    EXPECT_EQ(b.bottom, 190);
    const RECT after = text->GetBounds();
    const LONG cx = (before.left + before.right) / 2;
    // A text keeps its size, as that follows from its font. Just its centre is scaled, and both
    // edges move by the same whole distance; scaling the edges separately would stretch it.
    EXPECT_EQ(after.left - before.left, static_cast<LONG>(cx * 1024.0 / 768) - cx);
    EXPECT_EQ(after.right - after.left, before.right - before.left);
    EXPECT_EQ(after.top, before.top);
}

TEST(CDvdMenuTest, ButtonLimitsAndNames)
{
    CDvdMenu menu;
    // A new menu takes 36 buttons, the limit of mode 0; the next one is refused with nullptr.
    for (int i = 0; i < 36; ++i)
        ASSERT_NE(AddButton(menu, {0, 0, 10, 10}), nullptr);
    EXPECT_EQ(AddButton(menu, {0, 0, 10, 10}), nullptr);
    CDvdMenuDropZone zone;
    EXPECT_NE(menu.AddItem(&zone, 0), nullptr); // the limit counts buttons only
    menu.RemoveAllItems();
    for (int i = 0; i < 20; ++i)
        AddButton(menu, {0, 0, 10, 10});
    // Mode 3 allows 12 buttons, yet the 20 present stay: a mode switch drops nothing, it merely
    // blocks further buttons. Code that reads the count must therefore cope with more buttons than
    // GetMaxButtons reports.
    menu.SetDisplayMode(3);
    EXPECT_EQ(menu.GetButtonCount(), 20);
    EXPECT_EQ(AddButton(menu, {0, 0, 10, 10}), nullptr);
    // Stopping at 11 leaves exactly one free place below the limit of 12.
    while (menu.GetButtonCount() > 11)
        menu.RemoveItem(menu.GetButtonAt(0));
    EXPECT_NE(AddButton(menu, {0, 0, 10, 10}), nullptr);

    // Names take the first free number; other case counts as taken.
    CDvdMenu named;
    CDvdMenuObj* first = named.AddItem(&zone, -1);
    CString taken;
    taken.Format(CResString(CDvdMenu::kDropZoneNameText), 2);
    // The second zone gets the name for number 2 in capitals. A comparison that minds case would
    // see 2 as free and give it to the third zone, which must get 3 instead.
    named.AddItem(&zone, -1)->SetName(taken.MakeUpper());
    CDvdMenuObj* third = named.AddItem(&zone, -1);
    CString expected;
    expected.Format(CResString(CDvdMenu::kDropZoneNameText), 3);
    EXPECT_FALSE(CString(first->GetName()).IsEmpty());
    EXPECT_TRUE(CString(third->GetName()) == expected);
    // Moving an item relative to itself changes nothing and returns its present position.
    EXPECT_EQ(named.FindItem(third), named.MoveItem(named.FindItem(third), named.FindItem(third), true));
    // With false the item goes in front of the given one, so the third zone becomes the head of
    // the list. Go on with the returned POSITION after a move.
    const POSITION moved = named.MoveItem(named.FindItem(third), named.FindItem(first), false);
    EXPECT_EQ(named.GetItemAt(named.GetFirstItemPosition()), third);
    EXPECT_EQ(named.GetItemAt(moved), third);
}

TEST(CDvdMenuTest, NeighbourSearchWrapsAndSkipsButtonsWithoutTargets)
{
    CDvdMenu menu;
    CDvdMenuButton* left = AddButton(menu, {100, 100, 200, 150});
    CDvdMenuButton* middle = AddButton(menu, {300, 100, 400, 150});
    CDvdMenuButton* right = AddButton(menu, {500, 100, 600, 150});
    CDvdMenuButton* untargeted = AddButton(menu, {100, 400, 200, 450});
    // The search passes over buttons without a target, so the row gets one and the lower button
    // does not. The menu itself serves as the target, since the search needs no particular one.
    for (CDvdMenuButton* b : {left, middle, right})
        b->SetTarget(&menu);
    // Direction 3 goes right and 2 goes left. At the end of the row the search wraps, so right of
    // the last button is the first, and left of the first is the last.
    EXPECT_EQ(menu.FindNeighbourButton(left, 3), middle);
    EXPECT_EQ(menu.FindNeighbourButton(right, 3), left);
    EXPECT_EQ(menu.FindNeighbourButton(left, 2), right);
    // No neighbour was set by hand on this button, so GetNeighbour with false falls back to the
    // same wrapped search.
    EXPECT_EQ(right->GetNeighbour(3, false), left);
    // The button below has no target: going down wraps to the row itself.
    EXPECT_NE(menu.FindNeighbourButton(left, 1), untargeted);
    EXPECT_NE(menu.FindNeighbourButton(left, 1), nullptr);
    CDvdMenu lonely;
    CDvdMenuButton* only = AddButton(lonely, {0, 0, 10, 10});
    // With no other button to go to, the answer is nullptr and not the button itself.
    EXPECT_EQ(lonely.FindNeighbourButton(only, 0), nullptr);
}

TEST(CDvdMenuTest, CopyJumpsWithinItselfAndKeepsRolesAndNeighbours)
{
    CDvdMenu source;
    CDvdMenu outside;
    CDvdMenuButton* one = AddButton(source, {0, 0, 10, 10});
    CDvdMenuButton* two = AddButton(source, {20, 0, 30, 10});
    CDvdMenuButton* three = AddButton(source, {40, 0, 50, 10});
    // The links cover the separate cases a copy must handle: to a sibling button through its
    // proxy, to another menu, and to the owning menu itself.
    one->SetTarget(two->GetTargetProxy());
    two->SetTarget(&outside);
    three->SetTarget(&source);
    source.SetTarget(&source);
    one->SetNeighbour(CDvdMenuButton::DIR_RIGHT, two);
    source.SetForcedSelectButton(two);
    source.SetForcedActivateButton(two);

    std::unique_ptr<CDvdMenu> copy(static_cast<CDvdMenu*>(source.Clone()));
    CDvdMenuButton* cOne = copy->GetButtonAt(0);
    CDvdMenuButton* cTwo = copy->GetButtonAt(1);
    CDvdMenuButton* cThree = copy->GetButtonAt(2);
    ASSERT_NE(cThree, nullptr);
    // Links that stayed inside the source must point at the matching parts of the copy; otherwise
    // the copy would jump back into the source and be left with a dead target once that is
    // deleted. The link to the outside menu is kept as it is.
    EXPECT_EQ(cOne->GetTarget(), cTwo->PeekTargetProxy());
    EXPECT_EQ(cTwo->GetTarget(), &outside);
    EXPECT_EQ(cThree->GetTarget(), copy.get());
    EXPECT_EQ(copy->GetTarget(), copy.get());
    EXPECT_EQ(cOne->GetNeighbour(CDvdMenuButton::DIR_RIGHT, true), cTwo);
    // Both roles were given to the same button, so each has to be mapped to its counterpart on its
    // own.
    EXPECT_EQ(copy->GetForcedSelectButton(), cTwo);
    EXPECT_EQ(copy->GetForcedActivateButton(), cTwo);
    EXPECT_EQ(cOne->GetOwnerMenu(), copy.get());

    // Link slots: end, return, then one per button.
    EXPECT_EQ(copy->GetLinkSlotCount(), 5);
    EXPECT_EQ(copy->GetLinkSlotSource(2), 1);
    // Buttons start at slot 2, so slot 3 belongs to the second button, whose target is the outside
    // menu.
    EXPECT_EQ(copy->GetLinkSlotTarget(3), &outside);
    copy->SetLinkSlotTarget(1, &outside);
    EXPECT_EQ(copy->GetReturnTarget(), &outside);
    EXPECT_TRUE(copy->GetLinkSlotName(4) == CString(cThree->GetName()));
    // Five slots make 4 the last valid index; one beyond it yields an empty name.
    EXPECT_TRUE(copy->GetLinkSlotName(9).IsEmpty());
}

TEST(CDvdMenuTest, EndTargetSetsTheStillTimeAndDyingTargetsAreForgotten)
{
    CDvdMenu menu;
    // The still time follows the end target: -1 while there is none and 0 once one is set.
    EXPECT_EQ(menu.GetStillTime(), -1);
    auto other = std::make_unique<CDvdMenu>();
    menu.SetTarget(other.get());
    EXPECT_EQ(menu.GetStillTime(), 0);
    menu.SetReturnTarget(other.get());
    // Both the end and the return link point at this menu, so its destruction must clear the two
    // of them; clearing one would leave the other dangling.
    other.reset();
    EXPECT_EQ(menu.GetTarget(), nullptr);
    EXPECT_EQ(menu.GetReturnTarget(), nullptr);
    // The target is already null at this point, but setting null must still end with a still time
    // of -1.
    menu.SetTarget(nullptr);
    EXPECT_EQ(menu.GetStillTime(), -1);
}

TEST(CDvdMenuTest, RecordRoundTripsByteForByte)
{
    menutest::SetFileVersion(true);
    CDvdMenu menu;
    menu.SetName(u"Main");
    menu.SetDisplayMode(1);
    CDvdMenuButton* a = AddButton(menu, {10, 10, 90, 50});
    CDvdMenuButton* b = AddButton(menu, {110, 10, 190, 50});
    CDvdMenuText text;
    menu.AddItem(&text, -1);
    CDvdMenuDropZone zone;
    menu.AddItem(&zone, 0);
    // The first button refers to one stored after it, and the menu's return target is the menu
    // itself, so the record holds both a forward and a circular reference.
    a->SetTarget(b->GetTargetProxy());
    menu.SetForcedSelectButton(b);
    menu.SetForcedActivateButton(a);
    menu.SetReturnTarget(&menu);
    CDWordArray guides;
    guides.Add(12);
    guides.Add(700);
    menu.SetGuides(true, guides);
    // The first three arguments select the entry and the last is its value, as the matching read
    // with 1, 2, 3 shows.
    menu.SetButtonColorIndex(1, 2, 3, 9);
    // Writing through CObject* stores the class information along with the data, which ReadObject
    // needs. The pair must be used together; a bare Serialize call would not match it.
    const Bytes bytes = StoreBytes([&](CArchive& ar) { ar << static_cast<CObject*>(&menu); });
    std::unique_ptr<CDvdMenu> owner = ReadMenu(bytes);
    CDvdMenu* read = owner.get();
    ASSERT_NE(read, nullptr);
    // Two buttons, a text and a drop zone make four items. GetButtonAt counts buttons alone, so b
    // is still number 1 whatever other items surround it.
    EXPECT_EQ(read->GetItemCount(), 4);
    EXPECT_EQ(read->GetForcedSelectButton(), read->GetButtonAt(1));
    EXPECT_EQ(read->GetButtonColorIndex(1, 2, 3), 9);
    EXPECT_EQ(read->GetGuides(true).GetSize(), 2);
    // Storing the read menu again also compares the fields that no getter above looks at.
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { ar << static_cast<CObject*>(read); }), bytes);

    MD5 one;
    MD5 two;
    // The two menus are separate objects with equal content, so the digest must not depend on
    // addresses or other values tied to one instance.
    menu.AddToDigest(one);
    read->AddToDigest(two);
    EXPECT_TRUE(one.GetHexDigest() == two.GetHexDigest());
}

TEST(CDvdMenuTest, RescalingADamagedCanvasKeepsItemsInRange)
{
    // A file may store a canvas one pixel wide with items at the edge of the
    // coordinate range: widening it must not blow the items past that range.
    CDvdMenu menu;
    // Standard and mode are fixed here so that the canvas is 768 by 576 whatever the global
    // setting says; the byte search below depends on it.
    menu.SetPAL(TRUE);
    menu.SetDisplayMode(0);
    CDvdMenuDropZone zone;
    zone.SetFrameRect({-MenuRect::kMaxStoredCoord, 0, MenuRect::kMaxStoredCoord, 10});
    menu.AddItem(&zone, -1);
    Bytes bytes = StoreBytes([&](CArchive& ar) { ar << static_cast<CObject*>(&menu); });
    // Width and height as little-endian 32-bit values: 0x0300 is 768 and 0x0240 is 576.
    const std::uint8_t canvas[] = {0x00, 0x03, 0, 0, 0x40, 0x02, 0, 0}; // 768 x 576
    const auto at = std::search(bytes.begin(), bytes.end(), std::begin(canvas), std::end(canvas));
    ASSERT_NE(at, bytes.end());
    // Overwriting the two low bytes 00 03 with 01 00 turns the stored width from 768 into 1; the
    // upper bytes are already zero.
    at[0] = 1;
    at[1] = 0;
    std::unique_ptr<CDvdMenu> owner = ReadMenu(bytes);
    CDvdMenu* read = owner.get();
    ASSERT_NE(read, nullptr);
    // Going from width 1 to 1024 multiplies x by 1024, and the zone already spans the full stored
    // range, so the result has to be limited. The height does not change, which is why bottom
    // stays 10.
    read->SetDisplayMode(1);
    const RECT r = read->GetItemAt(read->GetFirstItemPosition())->GetBounds();
    EXPECT_GE(r.left, -MenuRect::kMaxStoredCoord);
    EXPECT_LE(r.right, MenuRect::kMaxStoredCoord);
    EXPECT_EQ(r.bottom, 10);
}

TEST(CDvdMenuTest, DamagedRecordsNeverLeaveDanglingPointers)
{
    CDvdMenu menu;
    AddButton(menu, {10, 10, 90, 50});
    CDvdMenuButton* b = AddButton(menu, {110, 10, 190, 50});
    menu.SetForcedSelectButton(b);
    // Called for its effect, not its result: the button has its proxy by the time the menu is
    // stored, so the record includes that case.
    b->GetTargetProxy();
    const Bytes bytes = StoreBytes([&](CArchive& ar) { ar << static_cast<CObject*>(&menu); });
    // Every truncation fails with the archive's exception and leaks nothing
    // the scope does not sweep.
    for (std::size_t cut = 0; cut < bytes.size(); cut += 7) {
        SCOPED_TRACE(cut);
        const Bytes part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_ANY_THROW(LoadBytes(part, [&](CArchive& ar) {
            CProjLoadScope scope;
            // If a shortened record were read after all, the delete frees the menu and the missing
            // exception fails the test.
            delete ar.ReadObject(RUNTIME_CLASS(CDvdMenu));
        }));
    }
}

TEST(CDvdMenuTest, PlacementFindsFreeSpaceInsideTheCanvas)
{
    CDvdMenu menu;
    // The left half is covered, so the only room for a 100 by 50 item that overlaps nothing is in
    // the right half.
    AddButton(menu, {0, 0, menu.GetCanvasWidth() / 2, menu.GetCanvasHeight()});
    const RECT r = menu.PlaceNewItem(100, 50);
    EXPECT_EQ(r.right - r.left, 100);
    EXPECT_EQ(r.bottom - r.top, 50);
    EXPECT_GE(r.left, menu.GetCanvasWidth() / 2);
    EXPECT_LE(r.right, menu.GetCanvasWidth());
    CDvdMenu full;
    AddButton(full, {0, 0, full.GetCanvasWidth(), full.GetCanvasHeight()});
    // With no free space left, placement still returns a rectangle of the full size asked for and
    // inside the canvas, so callers need not handle a failure but must accept an overlap.
    const RECT random = full.PlaceNewItem(100, 50);
    EXPECT_EQ(random.right - random.left, 100);
    EXPECT_GE(random.left, 0);
    EXPECT_LE(random.bottom, full.GetCanvasHeight());
}

// ---- Audio ---------------------------------------------------------------------------

class CDvdMenuAudioTest : public menutest::MenuAssetTest {
protected:
    /// An audio file made by ffmpeg: seconds of a tone with the codec
    /// arguments given.
    CAssetToken Audio(const std::string& name, const std::string& codec, double seconds = 1.0)
    {
        // The codec text goes in unquoted because it carries several arguments, and the file
        // name's extension selects the container. -nostdin keeps ffmpeg off the test's input and
        // -y lets it replace an existing file.
        const std::string command = "ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=frequency=440:duration=" +
                                    std::to_string(seconds) + " " + codec + " " + Media(name);
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return Token(name);
    }

    /// A linear PCM WAVE file with the plain format tag 1 (the encoder tool writes the
    /// extensible form above 48 kHz, which the reader refuses) and silent samples.
    CAssetToken PlainWave(const std::string& name, std::uint32_t rate, std::uint16_t channels, std::uint16_t bits)
    {
        // A tenth of a second of samples: 96000 Hz, 2 channels and 16 bits give 9600 * 2 * 2 =
        // 38400 bytes.
        const std::uint32_t dataBytes = rate / 10 * channels * (bits / 8);
        std::string bytes;
        // Writes the low byte first, as WAVE requires, independent of the byte order of the
        // machine.
        auto put = [&bytes](std::uint32_t value, int size) {
            for (int i = 0; i < size; ++i)
                bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
        };
        bytes += "RIFF";
        // The RIFF size counts what follows this field: 4 bytes for WAVE, 8 + 16 for the format
        // chunk and 8 for the data header make 36, plus the samples.
        put(36 + dataBytes, 4);
        bytes += "WAVEfmt ";
        put(16, 4);
        put(1, 2);  // format tag: linear PCM
        put(channels, 2);
        put(rate, 4);
        put(rate * channels * (bits / 8), 4);  // bytes per second
        put(channels * (bits / 8), 2);         // block align
        put(bits, 2);
        bytes += "data";
        put(dataBytes, 4);
        bytes.append(dataBytes, '\0');
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the token for it is made.
        std::ofstream(Media(name), std::ios::binary) << bytes;
        return Token(name);
    }
};

TEST_F(CDvdMenuAudioTest, AudioChecksAgainstTheOtherMenus)
{
    MenuProject project;
    CDvdMenu first;
    CDvdMenu second;
    project.menus = {&first, &second};
    // Most of these files differ from the first in a single property, so that each refusal can be
    // traced to one check: 44.1 kHz, one channel, a lower bit rate, then other codecs.
    const CAssetToken l2At48 = Audio("a48.mp2", "-ar 48000 -ac 2 -c:a mp2 -b:a 192k");
    const CAssetToken l2At44 = Audio("a44.mp2", "-ar 44100 -ac 2 -c:a mp2 -b:a 192k");
    const CAssetToken mono = Audio("mono.mp2", "-ar 48000 -ac 1 -c:a mp2 -b:a 192k");
    const CAssetToken slower = Audio("b128.mp2", "-ar 48000 -ac 2 -c:a mp2 -b:a 128k");
    const CAssetToken ac3 = Audio("a.ac3", "-ar 48000 -ac 2 -c:a ac3 -b:a 192k");
    const CAssetToken pcm16 = Audio("a16.wav", "-ar 48000 -ac 2 -c:a pcm_s16le");
    // The other menu has no audio yet, so there is nothing to clash with.
    ASSERT_EQ(first.SetAudio(l2At48), 0);
    EXPECT_EQ(second.SetAudio(l2At44), 0); // 44.1 kHz layer II counts as 48 kHz
    // The candidate is compared with the other menu's audio, not with what this menu holds now.
    EXPECT_EQ(second.SetAudio(ac3), ASSET_TYPE_INCOMPATIBLE_OTHER_MENU);
    EXPECT_EQ(second.SetAudio(mono), ASSET_CHAN_INCOMPATIBLE_OTHER_MENU);
    EXPECT_EQ(second.SetAudio(slower), ASSET_BITR_INCOMPATIBLE_OTHER_MENU);
    EXPECT_TRUE(second.GetAudio() == l2At44); // a failure keeps the audio
    EXPECT_EQ(first.SetAudio(pcm16), ASSET_TYPE_INCOMPATIBLE_OTHER_MENU); // second holds layer II
    // Removing the second menu's audio takes away what the first was measured against, so the PCM
    // file refused just before is now accepted.
    ASSERT_EQ(second.SetAudio(CAssetToken()), 0);
    EXPECT_EQ(first.SetAudio(pcm16), 0);
    // Coding, channels and sample size match the first menu's PCM, which leaves the sample rate as
    // the one difference.
    EXPECT_EQ(second.SetAudio(PlainWave("a96.wav", 96000, 2, 16)), ASSET_SAMP_INCOMPATIBLE_OTHER_MENU);
    // A file that cannot be found and one that exists but holds no audio, like the picture below,
    // give different codes.
    EXPECT_EQ(second.SetAudio(CAssetToken(u"\\proj\\missing.wav")), ASSET_CANNOT_LOAD);
    const CAssetToken picture = Picture("-size 8x8 xc:red", "red.png");
    EXPECT_EQ(second.SetAudio(picture), ASSET_INVALID);
}

TEST_F(CDvdMenuAudioTest, DurationFollowsTheAudioAndFeedsTheByteRate)
{
    CDvdMenu menu;
    menu.SetDuration(30.0);
    // A negative length is ignored and the 30 seconds remain.
    menu.SetDuration(-1.0);
    EXPECT_EQ(menu.GetDuration(), 30.0);
    EXPECT_TRUE(menu.IsStill());
    // 4000 / 30 is cut to 133, and twice that gives 266.
    EXPECT_EQ(menu.GetByteRate(), 2 * static_cast<int>(4000 / 30.0));
    ASSERT_EQ(menu.SetAudio(Audio("ten.wav", "-ar 48000 -ac 2 -c:a pcm_s16le", 10.0)), 0);
    // The audio's own length replaces the 30 seconds set by hand.
    EXPECT_DOUBLE_EQ(menu.GetDuration(), 10.0);
    // The PCM stream takes 48000 * 2 * 2 = 192000 bytes per second, and the rest is now spread
    // over 10 seconds: 4000 / 10 = 400, twice.
    EXPECT_EQ(menu.GetByteRate(), 192000 + 2 * 400);
    menu.SetDuration(0);
    menu.SetAudio(CAssetToken());
    // With the length at zero and no audio there is nothing to divide by, so the rate is 0.
    EXPECT_EQ(menu.GetByteRate(), 0);
    // A length of a nanosecond (a damaged file) must not wrap the rate negative.
    menu.SetDuration(1e-9);
    // 4000 / 1e-9 is 4e12, far above the range of int, so the rate must be held at the maximum
    // before it is converted.
    EXPECT_EQ(menu.GetByteRate(), std::numeric_limits<int>::max());
}
