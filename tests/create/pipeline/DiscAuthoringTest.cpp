// The authoring passes on projects built in code, with VOBs from the stream
// fixture in the path maps: commands compared by their bytes, buttons by the
// records the library writes, and AuthorDisc's folders after a failure or a stop.

#include "BuildTestSupport.h"

#include "core/text/DvdErr.h"
#include "create/pipeline/DiscAuthoring.h"
#include "model/menus/CDvdMenu.h"
#include "model/menus/CDvdMenuButton.h"
#include "model/menus/CDvdMenuButtonTgt.h"
#include "model/tracks/CDvdPlayList.h"
#include "model/tracks/CDvdTrack.h"
#include "model/tracks/CDvdTrackMark.h"
#include "tests/fixtures/DvdStreamFixture.h"
#include "varnel/VarnelButton.h"
#include "varnel/VarnelCell.h"
#include "varnel/VarnelCommand.h"
#include "varnel/VarnelDisc.h"
#include "varnel/VarnelLangUnit.h"
#include "varnel/VarnelPgc.h"
#include "varnel/VarnelTitleSet.h"
#include "varnel/VarnelVob.h"

#include <cstdio>
#include <fstream>

using namespace buildtest;
using namespace author;

namespace {

std::string Hex(const std::uint8_t* b)
{
    char text[24];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x%02x%02x%02x%02x", b[0], b[1], b[2], b[3], b[4], b[5], b[6],
                  b[7]);
    return text;
}

std::string Bytes(const VarnelCommand* c)
{
    std::uint8_t b[8] = {};
    return c && c->GetBytes(b) ? Hex(b) : "refused";
}

std::vector<std::string> List(const VarnelPgc* pgc, int list)
{
    std::vector<std::string> out;
    if (pgc)
        for (VarnelCommand* c : VarnelChain<VarnelCommand>(pgc->GetCommandList(list)))
            out.push_back(Bytes(c));
    return out;
}

// The bytes a command of `domain` gets from `set`: the expected rows.
std::string Cmd(int domain, const std::function<bool(VarnelCommand&)>& set)
{
    VarnelCommand* c = VarnelCommand::Create(domain, VarnelCommand::PLACE_PRE);
    const std::string bytes = set(*c) ? Bytes(c) : "unset";
    delete c;
    return bytes;
}

VarnelCondition Cond(int reg, int kind, int value, int compare)
{
    VarnelCondition c;
    c.kind = kind;
    c.reg = reg;
    c.value = value;
    c.compare = compare;
    return c;
}

std::string Mov(int domain, int reg, int value, const VarnelCondition* cond = nullptr)
{
    return Cmd(domain, [&](VarnelCommand& c) { return c.SetGprm(reg, 0, 2, value, cond); });
}

// The stream selection from GPRM8 and GPRM9; a title (and only a title)
// clears the two after it.
std::vector<std::string> Prologue(int domain)
{
    const VarnelCondition a = Cond(8, 2, 7, 4);
    const VarnelCondition s = Cond(9, 2, 95, 4);
    std::vector<std::string> commands = {Mov(domain, 8, 15, &a), Mov(domain, 9, 62, &s),
                                         Cmd(domain, [](VarnelCommand& c) { return c.SetStreams(0, 8, 9, -1); })};
    if (domain == VARNEL_DOMAIN_TITLE) {
        commands.push_back(Mov(domain, 8, 0));
        commands.push_back(Mov(domain, 9, 0));
    }
    return commands;
}

template <typename T>
T* Key(CBuildMap* map, int key)
{
    std::intptr_t value = 0;
    return map && map->Lookup(key, value) ? reinterpret_cast<T*>(value) : nullptr;
}

struct Rect4 {
    int left, top, right, bottom, colourSet;
    bool operator==(const Rect4&) const = default;
};

Rect4 Record(VarnelButton* button, int group)
{
    std::uint8_t r[VarnelButton::RECORD_SIZE] = {};
    button->WriteRecord(r, group);
    return {(r[0] & 0x3F) << 4 | r[1] >> 4, (r[3] & 0x3F) << 4 | r[4] >> 4, (r[1] & 3) << 8 | r[2],
            (r[4] & 3) << 8 | r[5], r[0] >> 6};
}

class DiscAuthoringTest : public BuildTest {
protected:
    void SetUp() override
    {
        BuildTest::SetUp();
        dvdfixture::Stream stream;
        stream.vobuSeconds.assign(12, 0.5); // 6 s
        stream.audio.push_back({});
        for (const char* name : {"t1.vob", "t2.vob", "t3.vob", "m1.vob", "m2.vob"})
            ASSERT_TRUE(dvdfixture::WriteStream(Media(name), stream));
    }

    CDvdTrack* AddTrack(const char* vob)
    {
        CDvdTrack* track = m_project.AddTrack(-1, nullptr);
        m_trackMap.SetAt(track, U(Media(vob)));
        return track;
    }
    CDvdMenu* AddMenu(const char* vob)
    {
        CDvdMenu* menu = m_project.AddMenu(-1, nullptr);
        m_menuMap.SetAt(menu, U(Media(vob)));
        return menu;
    }
    CDvdMenuButton* AddButton(CDvdMenu* menu, RECT bounds)
    {
        CDvdMenuButton prototype;
        auto* button = static_cast<CDvdMenuButton*>(menu->AddItem(&prototype, -1));
        button->SetBounds(bounds);
        return button;
    }
    int Author()
    {
        return AuthorDiscModel(m_project, m_disc, m_menuMap, m_trackMap,
                               [this](const CString& row) { m_warnings.push_back(S(row)); });
    }
    VarnelLangUnit* Vmg() { return m_disc.GetFirstLangUnit(); }
    VarnelPgc* VmgPgc(int number)
    {
        VarnelNode* n = Vmg()->GetFirstPgc();
        for (int i = 1; n && i < number; ++i)
            n = n->GetNext();
        return static_cast<VarnelPgc*>(n);
    }

    CBuildPathMap m_trackMap;
    CBuildPathMap m_menuMap;
    VarnelDisc m_disc;
    std::vector<std::string> m_warnings;
    std::string m_message;
};

constexpr int kVmg = VARNEL_DOMAIN_VMG_MENU;
constexpr int kTitle = VARNEL_DOMAIN_TITLE;
constexpr int kVtsMenu = VARNEL_DOMAIN_VTS_MENU;

} // namespace

TEST_F(DiscAuthoringTest, TitleSetsCellsPlayListsAndMenusWithTheirCommands)
{
    CDvdTrack* t1 = AddTrack("t1.vob");
    CDvdTrack* t2 = AddTrack("t2.vob");
    const double rate = t1->GetFrameRate();
    CDvdTrackMark* m0 = t1->AddMark(0, 0, u"A");
    CDvdTrackMark* m2 = t1->AddMark(0, static_cast<int>(2 * rate), u"B");
    CDvdTrackMark* m4 = t1->AddMark(0, static_cast<int>(4 * rate), u"C");
    m2->SetStillTime(-1);
    m4->SetStillTime(300); // above what a cell holds: 254, not 300 & 255
    m4->SetProhibitedOps(0x12);
    t1->SetProhibitedOps(0x5);
    CDvdMenu* menu = AddMenu("m1.vob");
    menu->SetStillTime(0);
    CDvdPlayList* list = m_project.AddPlayList(-1, nullptr);
    list->InsertAt(t2, -1);
    list->InsertAt(m2, -1);
    list->InsertAt(menu, -1); // no entry a list can play
    ASSERT_EQ(Author(), 0);

    // Title set 1: three cells, the stills held, the marks' maps.
    VarnelTitleSet* ts1 = m_disc.GetFirstTitleSet();
    ASSERT_NE(ts1, nullptr);
    ASSERT_EQ(ts1->Count(), 2);
    VarnelCell* cells = ts1->GetFirstVob()->GetCells();
    ASSERT_EQ(cells->Count(), 3);
    EXPECT_EQ(Key<VarnelCell>(m0->GetBuildMap(), KEY_CELL), cells);
    auto* c2 = static_cast<VarnelCell*>(cells->GetNext());
    auto* c4 = static_cast<VarnelCell*>(c2->GetNext());
    EXPECT_EQ(Key<VarnelCell>(m2->GetBuildMap(), KEY_CELL), c2);
    EXPECT_EQ(Key<VarnelTitleSet>(m4->GetBuildMap(), KEY_TITLE_SET), ts1);
    EXPECT_NEAR(c2->GetStartTime(), 2.0, 0.05);
    EXPECT_EQ(cells->GetStillTime(), 0);
    EXPECT_EQ(c2->GetStillTime(), 255);
    EXPECT_EQ(c4->GetStillTime(), 254);
    EXPECT_EQ(c4->GetUserOps(), 0x12u);

    // The title PGC: prologue, then the play-list hand-over.
    auto* pgc1 = Key<VarnelPgc>(t1->GetBuildMap(), KEY_PGC);
    ASSERT_NE(pgc1, nullptr);
    EXPECT_EQ(pgc1->GetUserOps(), 0x5u);
    std::vector<std::string> pre = Prologue(kTitle);
    pre.push_back(Cmd(kTitle, [](VarnelCommand& c) { return c.SetGprm(13, 0, 0, 14); }));
    pre.push_back(Mov(kTitle, 14, 0));
    pre.push_back(Mov(kTitle, 11, 0));
    EXPECT_EQ(List(pgc1, VarnelPgc::LIST_PRE), pre);
    // The root menu: prologue, then the dispatch of the chapter the play list uses.
    VarnelPgc* root = ts1->GetMenuDomain().GetFirstLangUnit()->GetFirstPgc();
    std::vector<std::string> rootPre = Prologue(kVtsMenu);
    const VarnelCondition dispatch = Cond(11, 0, 13, 1);
    rootPre.push_back(Mov(kVtsMenu, 13, 1));
    rootPre.push_back(Cmd(kVtsMenu, [&](VarnelCommand& c) { return c.SetJumpChapter(pgc1, c2, &dispatch); }));
    EXPECT_EQ(List(root, VarnelPgc::LIST_PRE), rootPre);

    // The play list: its entries by position; the menu entry skipped with a row.
    auto* listPgc = Key<VarnelPgc>(list->GetBuildMap(), KEY_PGC);
    ASSERT_EQ(listPgc, VmgPgc(1));
    const VarnelCondition current = Cond(15, 0, 13, 1);
    auto* title2 = Key<VarnelLangUnit>(t2->GetBuildMap(), KEY_TITLE);
    const std::vector<std::string> listPre = {
        Mov(kVmg, 14, 1),
        Cmd(kVmg, [](VarnelCommand& c) { return c.SetGprm(15, 2, 2, 1); }),
        Mov(kVmg, 13, 1),
        Cmd(kVmg, [&](VarnelCommand& c) { return c.SetJumpTitle(title2, &current); }),
        Mov(kVmg, 13, 2),
        Mov(kVmg, 11, 1, &current),
        Cmd(kVmg, [&](VarnelCommand& c) { return c.SetJumpMenu(2, ts1, nullptr, nullptr, nullptr, &current); }),
    };
    EXPECT_EQ(List(listPgc, VarnelPgc::LIST_PRE), listPre);
    ASSERT_EQ(m_warnings.size(), 1u);
    EXPECT_NE(m_warnings[0].find(S(menu->GetName())), std::string::npos);
    EXPECT_NE(m_warnings[0].find(S(list->GetName())), std::string::npos);

    // Both tracks are in the list (track 1 through its chapter): each returns
    // through a dispatcher of its own when its title ends.
    const VarnelCondition one = Cond(13, 2, 1, 1);
    const VarnelCondition started = Cond(13, 0, 10, 4);
    const std::string back = Cmd(kVmg, [&](VarnelCommand& c) { return c.SetLinkPgc(listPgc, &one); });
    for (CDvdTrack* track : {t1, t2}) {
        auto* pgc = Key<VarnelPgc>(track->GetBuildMap(), KEY_PGC);
        VarnelPgc* dispatcher = nullptr;
        for (VarnelPgc* p : VarnelChain<VarnelPgc>(Vmg()->GetFirstPgc()))
            if (List(pgc, VarnelPgc::LIST_POST).size() == 2 &&
                List(pgc, VarnelPgc::LIST_POST)[1] ==
                    Cmd(kTitle, [&](VarnelCommand& c) { return c.SetJumpMenu(7, nullptr, nullptr, nullptr, p, &started); }))
                dispatcher = p;
        ASSERT_NE(dispatcher, nullptr);
        EXPECT_EQ(List(pgc, VarnelPgc::LIST_POST)[0], Mov(kTitle, 10, 0));
        EXPECT_EQ(List(dispatcher, VarnelPgc::LIST_PRE), std::vector<std::string>{back});
    }

    // The menu: button from GPRM12, its still 0 in the cell.
    auto* menuPgc = Key<VarnelPgc>(menu->GetBuildMap(), KEY_PGC);
    const VarnelCondition wanted = Cond(12, 0, 13, 4);
    EXPECT_EQ(List(menuPgc, VarnelPgc::LIST_PRE),
              (std::vector<std::string>{Mov(kVmg, 13, 0),
                                        Cmd(kVmg, [&](VarnelCommand& c) { return c.SetButton(0, 12, &wanted); }),
                                        Mov(kVmg, 12, 0)}));
    EXPECT_EQ(m_disc.GetFirstMenuVob()->GetCells()->GetStillTime(), 0);
    EXPECT_EQ(m_disc.GetDisplayMode(), 1);

    // The whole model reaches the disc with every command resolved.
    ASSERT_EQ(m_disc.Prepare(nullptr), 0);
    ASSERT_EQ(m_disc.Write((m_root / "out").string(), nullptr), 0);
    EXPECT_EQ(m_disc.GetUnresolvedCount(), 0);
}

TEST_F(DiscAuthoringTest, ButtonsGetRectanglesColourSetsAndTargetCommands)
{
    CDvdTrack* track = AddTrack("t1.vob");
    CDvdTrackMark* mark = track->AddMark(0, static_cast<int>(2 * track->GetFrameRate()), u"B");
    CDvdMenu* menu = AddMenu("m1.vob");
    CDvdMenu* wide = AddMenu("m2.vob");
    menu->SetPAL(TRUE);
    wide->SetPAL(TRUE);
    wide->SetDisplayMode(3); // 16:9, letterbox and pan-scan
    ASSERT_EQ(menu->GetCanvasWidth(), 768);
    ASSERT_EQ(wide->GetCanvasWidth(), 1024);
    CDvdMenuButton* low = AddButton(menu, {10, 560, 100, 586}); // 10 px past the bottom
    low->SetColorGroup(5);
    low->SetTarget(track);
    low->SetAudioStream(1); // an empty slot: no stream
    low->SetSubpicStream(9, TRUE);
    CDvdMenuButton* same = AddButton(menu, {200, 100, 300, 200});
    same->SetTarget(track);
    same->SetAudioStream(3);
    same->SetColorGroup(2);
    same->SetAutoAction(TRUE);
    CDvdMenuButton* chapter = AddButton(menu, {400, 100, 500, 200});
    chapter->SetTarget(mark);
    CDvdMenuButton* w = AddButton(wide, {100, 100, 300, 200});
    w->SetTarget(low->GetTargetProxy());
    menu->SetForcedSelectButton(same);
    // Distinct select and action colours and contrasts for every slot of the three sets.
    for (int set = 0; set < 3; ++set)
        for (int slot = 0; slot < 4; ++slot) {
            menu->SetButtonColorIndex(set, 1, slot, static_cast<BYTE>(4 * set + slot));
            menu->SetButtonContrast(set, 1, slot, static_cast<BYTE>(1 + slot));
            menu->SetButtonColorIndex(set, 2, slot, static_cast<BYTE>(15 - 4 * set - slot));
            menu->SetButtonContrast(set, 2, slot, static_cast<BYTE>(11 + slot));
        }
    ASSERT_EQ(Author(), 0);
    EXPECT_TRUE(m_warnings.empty());
    EXPECT_EQ(m_disc.GetDisplayMode(), 1);
    // The highlight picture draws slot p as pixel value p, and its normal
    // colours follow that: in the highlight table pixel value p carries slot
    // p's select and action colours too (nibble p of the colours and contrasts).
    std::uint8_t hli[24] = {};
    VarnelButtonColoursToHli(Key<VarnelPgc>(menu->GetBuildMap(), KEY_PGC)->GetButtonColours(), hli);
    for (int set = 0; set < 3; ++set)
        for (int state = 0; state < 2; ++state) {
            const std::uint8_t* w = hli + 8 * set + 4 * state;
            const std::uint32_t word = std::uint32_t{w[0]} << 24 | w[1] << 16 | w[2] << 8 | w[3];
            for (int p = 0; p < 4; ++p) {
                SCOPED_TRACE("set " + std::to_string(set) + " state " + std::to_string(state) + " pixel " +
                             std::to_string(p));
                EXPECT_EQ(word >> (16 + 4 * p) & 15, menu->GetButtonColorIndex(set, 1 + state, p));
                EXPECT_EQ(word >> (4 * p) & 15, menu->GetButtonContrast(set, 1 + state, p));
            }
        }

    auto* lowDisc = Key<VarnelButton>(low->GetBuildMap(), KEY_BUTTON);
    auto* sameDisc = Key<VarnelButton>(same->GetBuildMap(), KEY_BUTTON);
    auto* chapterDisc = Key<VarnelButton>(chapter->GetBuildMap(), KEY_BUTTON);
    auto* wDisc = Key<VarnelButton>(w->GetBuildMap(), KEY_BUTTON);
    ASSERT_TRUE(lowDisc && sameDisc && chapterDisc && wDisc);
    EXPECT_EQ(Record(lowDisc, 0), (Rect4{9, 560, 93, 575, 1}));
    EXPECT_EQ(Record(sameDisc, 0), (Rect4{187, 100, 281, 200, 3}));
    EXPECT_EQ(lowDisc->GetGroupCount(), 1);
    // A menu lights its forced-select button (the first menu's second) on every
    // entry but from its own loop (the kept number carries bit 0); else the
    // button its jump names, else the number the player holds, unless that is
    // past its last button (the wide menu's one): then its first button with a
    // target. All through its pre-commands; no button is marked selected in
    // the navigation packs.
    EXPECT_EQ(sameDisc->FindSelected(), nullptr);
    const VarnelCondition kept = Cond(12, 2, 1, 0);
    const VarnelCondition wasKept = Cond(13, 2, 0, 4);
    const VarnelCondition unnamed = Cond(12, 2, 0, 1);
    const VarnelCondition past = Cond(12, 2, 1024, 4);
    const VarnelCondition named = Cond(12, 0, 13, 4);
    const std::string light = Cmd(kVmg, [&](VarnelCommand& c) { return c.SetButton(0, 12, &named); });
    EXPECT_EQ(List(Key<VarnelPgc>(menu->GetBuildMap(), KEY_PGC), VarnelPgc::LIST_PRE),
              (std::vector<std::string>{
                  Mov(kVmg, 13, 0), Cmd(kVmg, [&](VarnelCommand& c) { return c.SetGprm(13, 0, 0, 12, &kept); }),
                  Mov(kVmg, 12, 2048), Cmd(kVmg, [&](VarnelCommand& c) { return c.SetGprm(12, 0, 0, 13, &wasKept); }),
                  Cmd(kVmg, [&](VarnelCommand& c) { return c.SetGprm(12, 8, 2, 0xFC00); }), Mov(kVmg, 13, 0), light,
                  Mov(kVmg, 12, 0)}));
    EXPECT_EQ(List(Key<VarnelPgc>(wide->GetBuildMap(), KEY_PGC), VarnelPgc::LIST_PRE),
              (std::vector<std::string>{Mov(kVmg, 13, 0),
                                        Cmd(kVmg, [&](VarnelCommand& c) { return c.SetGprm(12, 0, 1, 8, &unnamed); }),
                                        Mov(kVmg, 12, 1024, &past), light, Mov(kVmg, 12, 0)}));
    // Three groups on the wide menu: normal, letterbox moved down, pan-scan moved left.
    ASSERT_EQ(wDisc->GetGroupCount(), 3);
    EXPECT_EQ(wDisc->GetGroupType(0), 1);
    EXPECT_EQ(wDisc->GetGroupType(1), 2);
    EXPECT_EQ(wDisc->GetGroupType(2), 4);
    EXPECT_EQ(Record(wDisc, 0), (Rect4{70, 100, 210, 200, 1}));
    EXPECT_EQ(Record(wDisc, 1), (Rect4{70, 147, 210, 222, 1}));
    EXPECT_EQ(Record(wDisc, 2), (Rect4{0, 100, 161, 200, 1}));

    // Both track buttons share one entry PGC of (track, 8, 96).
    auto* title = Key<VarnelLangUnit>(track->GetBuildMap(), KEY_TITLE);
    VarnelPgc* entry = nullptr;
    for (VarnelPgc* p : VarnelChain<VarnelPgc>(Vmg()->GetFirstPgc()))
        if (List(p, VarnelPgc::LIST_PRE).size() == 3 && List(p, VarnelPgc::LIST_PRE)[0] == Mov(kVmg, 8, 8))
            entry = p;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(List(entry, VarnelPgc::LIST_PRE),
              (std::vector<std::string>{Mov(kVmg, 8, 8), Mov(kVmg, 9, 96),
                                        Cmd(kVmg, [&](VarnelCommand& c) { return c.SetJumpTitle(title); })}));
    const std::string toEntry = Cmd(kVmg, [&](VarnelCommand& c) { return c.SetLinkPgc(entry); });
    EXPECT_EQ(Bytes(lowDisc->GetCommand()), toEntry);
    EXPECT_EQ(Bytes(sameDisc->GetCommand()), toEntry);
    // The chapter button: an entry PGC with the button's stream choice (the
    // track has no audio in its slot and no subtitles), setting GPRM11 and
    // jumping to the root menu.
    std::string chapterBytes = Bytes(chapterDisc->GetCommand());
    VarnelPgc* chapterEntry = nullptr;
    for (VarnelPgc* p : VarnelChain<VarnelPgc>(Vmg()->GetFirstPgc()))
        if (Cmd(kVmg, [&](VarnelCommand& c) { return c.SetLinkPgc(p); }) == chapterBytes)
            chapterEntry = p;
    ASSERT_NE(chapterEntry, nullptr);
    VarnelTitleSet* ts = m_disc.GetFirstTitleSet();
    EXPECT_EQ(List(chapterEntry, VarnelPgc::LIST_PRE),
              (std::vector<std::string>{
                  Mov(kVmg, 8, 8), Mov(kVmg, 9, 96), Mov(kVmg, 11, 1),
                  Cmd(kVmg, [&](VarnelCommand& c) { return c.SetJumpMenu(2, ts, nullptr, nullptr, nullptr); })}));
    // The button aimed at a button: GPRM12 and a link to the first menu.
    std::string wBytes = Bytes(wDisc->GetCommand());
    VarnelPgc* buttonEntry = nullptr;
    for (VarnelPgc* p : VarnelChain<VarnelPgc>(Vmg()->GetFirstPgc()))
        if (Cmd(kVmg, [&](VarnelCommand& c) { return c.SetLinkPgc(p); }) == wBytes)
            buttonEntry = p;
    ASSERT_NE(buttonEntry, nullptr);
    auto* menuPgc = Key<VarnelPgc>(menu->GetBuildMap(), KEY_PGC);
    EXPECT_EQ(List(buttonEntry, VarnelPgc::LIST_PRE),
              (std::vector<std::string>{Mov(kVmg, 12, 1024),
                                        Cmd(kVmg, [&](VarnelCommand& c) { return c.SetLinkPgc(menuPgc); })}));
}

TEST_F(DiscAuthoringTest, FirstPlayKeysAndLongPlayListsSplit)
{
    CDvdTrack* track = AddTrack("t1.vob");
    AddTrack("t2.vob");
    CDvdMenu* menu = AddMenu("m1.vob");
    CDvdPlayList* list = m_project.AddPlayList(-1, nullptr);
    for (int i = 0; i < 130; ++i)
        list->InsertAt(track, -1);
    m_project.SetFirstPlay(list);
    m_project.GetRemoteCtrl().SetKeyTarget(0, menu);
    track->GetRemoteCtrl().SetKeyTarget(1, menu);
    ASSERT_EQ(Author(), 0);

    // First play: eight registers cleared, then GPRM15 = 0 and JumpSS to the list.
    VarnelPgc* first = m_disc.GetFirstPlayPgc();
    auto* listPgc = VmgPgc(1);
    std::vector<std::string> firstPre;
    for (int reg = 8; reg <= 15; ++reg)
        firstPre.push_back(Mov(VARNEL_DOMAIN_FIRST_PLAY, reg, 0));
    firstPre.push_back(Mov(VARNEL_DOMAIN_FIRST_PLAY, 15, 0));
    firstPre.push_back(Cmd(VARNEL_DOMAIN_FIRST_PLAY,
                           [&](VarnelCommand& c) { return c.SetJumpMenu(7, nullptr, nullptr, nullptr, listPgc); }));
    EXPECT_EQ(List(first, VarnelPgc::LIST_PRE), firstPre);

    // 2 + 2 x 130 = 262 commands: 127 and a link, 127 and a link, then 8.
    ASSERT_EQ(List(listPgc, VarnelPgc::LIST_PRE).size(), 128u);
    VarnelPgc* second = nullptr;
    VarnelPgc* third = nullptr;
    for (VarnelPgc* p : VarnelChain<VarnelPgc>(Vmg()->GetFirstPgc())) {
        if (List(listPgc, VarnelPgc::LIST_PRE)[127] == Cmd(kVmg, [&](VarnelCommand& c) { return c.SetLinkPgc(p); }))
            second = p;
    }
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(List(second, VarnelPgc::LIST_PRE).size(), 128u);
    for (VarnelPgc* p : VarnelChain<VarnelPgc>(Vmg()->GetFirstPgc()))
        if (List(second, VarnelPgc::LIST_PRE)[127] == Cmd(kVmg, [&](VarnelCommand& c) { return c.SetLinkPgc(p); }))
            third = p;
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(List(third, VarnelPgc::LIST_PRE).size(), 8u);

    // The title key: a title-menu PGC linking to the menu.
    auto* menuPgc = Key<VarnelPgc>(menu->GetBuildMap(), KEY_PGC);
    VarnelPgc* titleMenu = nullptr;
    for (VarnelPgc* p : VarnelChain<VarnelPgc>(Vmg()->GetFirstPgc()))
        if (p->GetMenuId() == 2)
            titleMenu = p;
    ASSERT_NE(titleMenu, nullptr);
    EXPECT_EQ(List(titleMenu, VarnelPgc::LIST_PRE),
              (std::vector<std::string>{Cmd(kVmg, [&](VarnelCommand& c) { return c.SetLinkPgc(menuPgc); })}));

    // Track 1's root key: a PGC jumping to the menu, reached when GPRM11 is 0;
    // track 2 has no key target and no extra PGC.
    VarnelLangUnit* unit1 = m_disc.GetFirstTitleSet()->GetMenuDomain().GetFirstLangUnit();
    ASSERT_EQ(unit1->GetFirstPgc()->Count(), 2);
    auto* keyPgc = static_cast<VarnelPgc*>(unit1->GetFirstPgc()->GetNext());
    EXPECT_EQ(List(keyPgc, VarnelPgc::LIST_PRE).size(), 0u);
    const VarnelCondition none = Cond(11, 2, 0, 1);
    EXPECT_EQ(List(unit1->GetFirstPgc(), VarnelPgc::LIST_PRE).back(),
              Cmd(kVtsMenu, [&](VarnelCommand& c) { return c.SetLinkPgc(keyPgc, &none); }));
    VarnelLangUnit* unit2 =
        static_cast<VarnelTitleSet*>(m_disc.GetFirstTitleSet()->GetNext())->GetMenuDomain().GetFirstLangUnit();
    EXPECT_EQ(unit2->GetFirstPgc()->Count(), 1);
    EXPECT_EQ(List(unit2->GetFirstPgc(), VarnelPgc::LIST_PRE), Prologue(kVtsMenu));
}

TEST_F(DiscAuthoringTest, AuthorDiscKeepsTheLastDiscUntilTheNewOneIsWholeAndNamesWhatFailed)
{
    CDvdTrack* track = AddTrack("t1.vob");
    track->SetName(u"Opening");
    track->AddMark(0, 0, u"A");
    CDvdMenu* menu = AddMenu("m1.vob");
    menu->SetName(u"Main");
    const fs::path out = m_root / "out";
    const fs::path videoTs = out / "VIDEO_TS";

    // AuthorDisc alone on the worker thread, reporting to the recorder.
    struct AuthorTask : CBuildTask {
        std::function<int()> body;
        int result = -1;
        int stopAbove = 1000;
        std::vector<int> reported;  // as the worker reports them
        int Run() override
        {
            result = body();
            return 0;
        }
        BOOL SetProgress(int position) override
        {
            reported.push_back(position);
            return position <= stopAbove ? CBuildTask::SetProgress(position) : FALSE;
        }
    };
    std::vector<int> reported;
    auto run = [&](const CBuildPathMap& tracks, int stopAbove) {
        AuthorTask task;
        task.stopAbove = stopAbove;
        task.body = [&] {
            return task.AuthorDisc(m_project, U(out.string() + "/"), m_menuMap, const_cast<CBuildPathMap&>(tracks));
        };
        EXPECT_TRUE(Build(task));
        m_message = S(task.GetMessageText());
        reported = task.reported;
        return task.result;
    };
    const auto digests = [&] {
        std::map<std::string, std::string> files;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(videoTs, ec))
            files[entry.path().filename().string()] = Capture("md5sum < '" + entry.path().string() + "'");
        return files;
    };

    // A whole run writes both folders; the bar ends at 100 and the last row names VIDEO_TS.
    EXPECT_EQ(run(m_trackMap, 1000), 0);
    EXPECT_TRUE(fs::exists(videoTs / "VTS_01_1.VOB"));
    EXPECT_TRUE(fs::is_directory(out / "AUDIO_TS"));
    std::vector<long long> positions;
    for (const Row& row : m_owner.rows)
        if (row.message == CProgressTask::WM_TASK_PROGRESS)
            positions.push_back(row.value);
    ASSERT_FALSE(positions.empty());
    EXPECT_EQ(positions.back(), 100);
    // The list hears changes at most one each interval; the writing began at half way.
    EXPECT_NE(std::find(reported.begin(), reported.end(), 50), reported.end());
    EXPECT_TRUE(m_owner.Lines(1).back().find("VIDEO_TS") != std::string::npos);
    const auto disc = digests();
    ASSERT_GE(disc.size(), 6u);

    // A VOB that is no program stream fails the scan: the message names its
    // track and says what is wrong before the library's code.
    CBuildPathMap broken;
    ASSERT_TRUE(Ffmpeg("-f lavfi -i anullsrc -t 0.1 " + Media("bad.wav")));
    broken.SetAt(track, U(Media("bad.wav")));
    EXPECT_EQ(run(broken, 1000), AUTHOR_VARNEL_ERROR);
    EXPECT_EQ(m_message.rfind("Track \"Opening\": ", 0), 0u) << m_message;
    EXPECT_NE(m_message.find(" (Varnel:-"), std::string::npos) << m_message;
    EXPECT_EQ(digests(), disc);

    // A 16:9 menu over a 4:3 VOB passes the scan and fails the check made as
    // the disc is written, after the title sets are: the last disc stays
    // byte for byte, the half-written one goes.
    menu->SetDisplayMode(1);
    EXPECT_EQ(run(m_trackMap, 1000), AUTHOR_VARNEL_ERROR);
    EXPECT_EQ(m_message, "Menu \"Main\": the video's aspect ratio does not match the display mode chosen for it "
                         "(4:3 or 16:9) (Varnel:-213) DVD_ASPRATIO_INCONSIST");
    EXPECT_EQ(digests(), disc);
    EXPECT_FALSE(fs::exists(out / "VIDEO_TS.part"));
    menu->SetDisplayMode(0);

    // A stop inside the write: the same.
    EXPECT_EQ(run(m_trackMap, 50), 105);
    EXPECT_EQ(digests(), disc);
    EXPECT_FALSE(fs::exists(out / "VIDEO_TS.part"));

    // A track without a VOB.
    CBuildPathMap none;
    EXPECT_EQ(AuthorTitleSets(m_project, m_disc, none), AUTHOR_VOB_NOT_FOUND);
}

TEST_F(DiscAuthoringTest, TitleTargetsMenuTargetsAndWideTracks)
{
    ASSERT_TRUE(Ffmpeg("-f lavfi -i testsrc=size=720x576:rate=25:duration=1 -aspect 16:9 -c:v mpeg2video "
                       "-f mpeg2video " + Media("wide.m2v")));
    dvdfixture::Stream wide;
    wide.vobuSeconds.assign(12, 0.5);
    wide.video.aspect = 3;
    ASSERT_TRUE(dvdfixture::WriteStream(Media("w1.vob"), wide));
    CDvdTrack* t1 = AddTrack("w1.vob");
    CDvdTrack* t2 = AddTrack("t2.vob");
    ASSERT_EQ(t1->SetVideo(Token("wide.m2v"), TRUE), 0);
    ASSERT_EQ(t1->IsVideoWide(), 1);
    t1->SetWideDisplayModes(TRUE, FALSE);
    CDvdTrackMark* a = t1->GetMarkAt(t1->GetFirstMarkPosition()); // the locked mark at frame 0
    CDvdTrackMark* b = t1->AddMark(0, 25, u"B");
    CDvdTrackMark* c = t1->AddMark(0, 50, u"C");
    CDvdMenu* menu = AddMenu("m1.vob");
    t1->SetTarget(a);                          // its own chapter: LinkPTTN
    b->SetTarget(menu);                        // a cell command: CallSS with resume cell
    t2->SetTarget(b);                          // a chapter of another title set: its entry PGC
    t1->SetStillTime(5);                       // the last mark takes it
    t1->GetRemoteCtrl().SetKeyTarget(1, c);    // own chapter from a menu PGC: JumpVTS_PTT
    menu->SetTarget(t1);
    menu->SetReturnTarget(t2);
    ASSERT_EQ(Author(), 0);
    EXPECT_TRUE(m_warnings.empty());

    VarnelTitleSet* ts1 = m_disc.GetFirstTitleSet();
    EXPECT_EQ(ts1->GetDisplayMode(), 3);
    auto* pgc1 = Key<VarnelPgc>(t1->GetBuildMap(), KEY_PGC);
    auto* pgc2 = Key<VarnelPgc>(t2->GetBuildMap(), KEY_PGC);
    auto* cellA = Key<VarnelCell>(a->GetBuildMap(), KEY_CELL);
    auto* cellB = Key<VarnelCell>(b->GetBuildMap(), KEY_CELL);
    auto* cellC = Key<VarnelCell>(c->GetBuildMap(), KEY_CELL);
    auto* menuPgc = Key<VarnelPgc>(menu->GetBuildMap(), KEY_PGC);
    EXPECT_EQ(cellC->GetStillTime(), 5);
    EXPECT_EQ(List(pgc1, VarnelPgc::LIST_POST),
              (std::vector<std::string>{Cmd(kTitle, [&](VarnelCommand& x) { return x.SetLinkChapter(pgc1, cellA, 0); })}));
    EXPECT_EQ(Bytes(pgc1->FindCellCommand(cellB)),
              Cmd(kTitle, [&](VarnelCommand& x) { return x.SetJumpMenu(7, nullptr, pgc1, cellB, menuPgc); }));

    // Track 2 ends through the entry PGC of (mark B, 0, 0); the menu returns
    // through the entry PGC of (track 2, 0, 0) and ends in track 1.
    std::string post2 = List(pgc2, VarnelPgc::LIST_POST).at(0);
    VarnelPgc* markEntry = nullptr;
    for (VarnelPgc* p : VarnelChain<VarnelPgc>(Vmg()->GetFirstPgc()))
        if (Cmd(kTitle, [&](VarnelCommand& x) { return x.SetJumpMenu(7, nullptr, nullptr, nullptr, p); }) == post2)
            markEntry = p;
    ASSERT_NE(markEntry, nullptr);
    EXPECT_EQ(List(markEntry, VarnelPgc::LIST_PRE).size(), 2u);
    VarnelPgc* up = menuPgc->GetLink(VarnelPgc::LINK_GO_UP);
    ASSERT_NE(up, nullptr);
    auto* title2 = Key<VarnelLangUnit>(t2->GetBuildMap(), KEY_TITLE);
    EXPECT_EQ(List(up, VarnelPgc::LIST_PRE),
              (std::vector<std::string>{Cmd(kVmg, [&](VarnelCommand& x) { return x.SetJumpTitle(title2); })}));
    auto* title1 = Key<VarnelLangUnit>(t1->GetBuildMap(), KEY_TITLE);
    EXPECT_EQ(List(menuPgc, VarnelPgc::LIST_POST),
              (std::vector<std::string>{Cmd(kVmg, [&](VarnelCommand& x) { return x.SetJumpTitle(title1); })}));

    // The root key PGC of title set 1 jumps to chapter C of its own title.
    VarnelPgc* keyPgc = static_cast<VarnelPgc*>(ts1->GetMenuDomain().GetFirstLangUnit()->GetFirstPgc()->GetNext());
    ASSERT_NE(keyPgc, nullptr);
    EXPECT_EQ(List(keyPgc, VarnelPgc::LIST_POST),
              (std::vector<std::string>{Cmd(kVtsMenu, [&](VarnelCommand& x) { return x.SetJumpChapter(pgc1, cellC); })}));

    ASSERT_EQ(m_disc.Prepare(nullptr), 0);
    ASSERT_EQ(m_disc.Write((m_root / "out").string(), nullptr), 0);
    EXPECT_EQ(m_disc.GetUnresolvedCount(), 0);

    // A 16:9 track that allows neither form cannot be authored.
    t1->SetWideDisplayModes(FALSE, FALSE);
    VarnelDisc other;
    EXPECT_EQ(AuthorTitleSets(m_project, other, m_trackMap), AUTHOR_WIDESCR_INVALID);
}

TEST_F(DiscAuthoringTest, StreamLanguagesControlsAndButtonStreamChoices)
{
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 -c:a ac3 -b:a 192k " +
                       Media("tone.ac3")));
    std::ofstream(Media("a.srt")) << "1\n00:00:00,200 --> 00:00:01,000\nFirst\n\n";
    CDvdTrack* track = AddTrack("t1.vob");
    ASSERT_EQ(track->SetAudio(Token("tone.ac3"), 0, 1), 0);
    ASSERT_EQ(track->SetAudio(Token("tone.ac3"), 0, 3), 0);
    track->SetAudioLanguage(1, 29);  // "en"
    track->SetAudioLanguage(3, 500); // outside the table: no language
    ASSERT_EQ(track->ImportSubtitles(Token("a.srt"), 2, nullptr), 0);
    ASSERT_EQ(track->ImportSubtitles(Token("a.srt"), 5, nullptr), 0);
    track->SetSubpicLanguage(2, 39);  // "de"
    track->SetSubpicLanguage(5, 137); // just past the table
    CDvdMenu* menu = AddMenu("m1.vob");
    CDvdMenuButton* button = AddButton(menu, {10, 10, 50, 50});
    button->SetTarget(track);
    button->SetAudioStream(3);      // the second stream in use
    button->SetSubpicStream(5, TRUE); // the second subtitle stream, shown
    ASSERT_EQ(Author(), 0);

    VarnelTitleSet* ts = m_disc.GetFirstTitleSet();
    VarnelTitleSet fresh;
    EXPECT_STREQ(ts->GetAudioLanguage(0), "en");
    EXPECT_STREQ(ts->GetAudioLanguage(1), fresh.GetAudioLanguage(1));
    EXPECT_STREQ(ts->GetSubpictureLanguage(0), "de");
    EXPECT_STREQ(ts->GetSubpictureLanguage(1), fresh.GetSubpictureLanguage(1));
    // A 4:3 track: each counted stream in the 4:3 field only.
    auto* pgc = Key<VarnelPgc>(track->GetBuildMap(), KEY_PGC);
    VarnelPgc* probe = VarnelPgc::Create(2, nullptr);
    probe->SetSubpictureControl(1, 1, 0, 0, 0);
    EXPECT_EQ(pgc->GetSubpictureControl(1), probe->GetSubpictureControl(1));
    delete probe;

    // The button's entry PGC: GPRM8 = 1, GPRM9 = 64 + 1, then the title.
    auto* disc = Key<VarnelButton>(button->GetBuildMap(), KEY_BUTTON);
    VarnelPgc* entry = nullptr;
    for (VarnelPgc* p : VarnelChain<VarnelPgc>(Vmg()->GetFirstPgc()))
        if (Cmd(kVmg, [&](VarnelCommand& x) { return x.SetLinkPgc(p); }) == Bytes(disc->GetCommand()))
            entry = p;
    ASSERT_NE(entry, nullptr);
    auto* title = Key<VarnelLangUnit>(track->GetBuildMap(), KEY_TITLE);
    EXPECT_EQ(List(entry, VarnelPgc::LIST_PRE),
              (std::vector<std::string>{Mov(kVmg, 8, 1), Mov(kVmg, 9, 65),
                                        Cmd(kVmg, [&](VarnelCommand& x) { return x.SetJumpTitle(title); })}));
}

TEST_F(DiscAuthoringTest, SmallerEdgeCases)
{
    ASSERT_TRUE(Ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=48000:duration=1 -c:a ac3 -b:a 192k " +
                       Media("tone.ac3")));
    CDvdTrack* t1 = AddTrack("t1.vob");
    CDvdTrack* t2 = AddTrack("t2.vob"); // no marks: the VOB's first cell is its only program
    ASSERT_EQ(t1->SetAudio(Token("tone.ac3"), 0, 0), 0);
    t1->AddMark(0, 0, u"A");
    CDvdTrackMark* b = t1->AddMark(0, 50, u"B");
    ASSERT_EQ(Author(), 0); // no menus yet
    EXPECT_EQ(m_disc.GetDisplayMode(), VarnelDisc().GetDisplayMode());
    EXPECT_EQ(m_disc.GetFirstMenuVob(), nullptr);
    EXPECT_EQ(m_disc.GetFirstTitleSet()->GetFirstVob()->GetCells()->Count(), 2);
    auto* ts2 = static_cast<VarnelTitleSet*>(m_disc.GetFirstTitleSet()->GetNext());
    EXPECT_EQ(ts2->GetFirstVob()->GetCells()->Count(), 1);
    // In no play list: no return dispatcher, no GPRM10 command.
    EXPECT_TRUE(List(Key<VarnelPgc>(t2->GetBuildMap(), KEY_PGC), VarnelPgc::LIST_POST).empty());

    // Two buttons on one chapter: one dispatch number and one dispatch pair;
    // a button choosing the first audio stream: its entry PGC has no GPRM8 command.
    CDvdMenu* menu = AddMenu("m1.vob");
    AddButton(menu, {10, 10, 50, 50})->SetTarget(b);
    AddButton(menu, {60, 10, 100, 50})->SetTarget(b);
    CDvdMenuButton* first = AddButton(menu, {110, 10, 150, 50});
    first->SetTarget(t1);
    first->SetAudioStream(0);
    VarnelDisc disc;
    m_warnings.clear();
    ASSERT_EQ(AuthorDiscModel(m_project, disc, m_menuMap, m_trackMap, nullptr), 0);
    VarnelPgc* root = disc.GetFirstTitleSet()->GetMenuDomain().GetFirstLangUnit()->GetFirstPgc();
    EXPECT_EQ(List(root, VarnelPgc::LIST_PRE).size(), Prologue(kVtsMenu).size() + 2);
    auto* firstDisc = Key<VarnelButton>(first->GetBuildMap(), KEY_BUTTON);
    VarnelPgc* entry = nullptr;
    for (VarnelPgc* p : VarnelChain<VarnelPgc>(disc.GetFirstLangUnit()->GetFirstPgc()))
        if (Cmd(kVmg, [&](VarnelCommand& x) { return x.SetLinkPgc(p); }) == Bytes(firstDisc->GetCommand()))
            entry = p;
    ASSERT_NE(entry, nullptr);
    auto* title = Key<VarnelLangUnit>(t1->GetBuildMap(), KEY_TITLE);
    EXPECT_EQ(List(entry, VarnelPgc::LIST_PRE),
              (std::vector<std::string>{Mov(kVmg, 9, 96),
                                        Cmd(kVmg, [&](VarnelCommand& x) { return x.SetJumpTitle(title); })}));
}
