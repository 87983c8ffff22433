/*
 * Tests how menu domains, language units and titles hold their PGCs, and how the menu table is
 * laid out from them. A domain hands out language units by code, a unit accepts or refuses PGCs by
 * menu id, and Validate later checks rules that adding does not enforce. WritePgciUt then turns
 * the chain of units into bytes, with offsets counted from the table for units and from the unit
 * for PGCs. The title set tests cover chapters, command use, languages and agreement between
 * sources.
 */
#include "varnel/VarnelButton.h"
#include "varnel/VarnelCell.h"
#include "varnel/VarnelCommand.h"
#include "varnel/VarnelError.h"
#include "varnel/VarnelLangUnit.h"
#include "varnel/VarnelMenuDomain.h"
#include "varnel/VarnelPgc.h"
#include "varnel/VarnelSectorBuffer.h"
#include "varnel/VarnelTitleSet.h"
#include "varnel/VarnelVob.h"

#include "tests/varnel/VarnelTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(VarnelMenuDomainTest, EntryMenusStayUnique)
{
    struct Row {
        const char* name;
        int domain; // 1 manager menus, 2 title-set menus, 3 title
        std::vector<int> menuIds;
        std::vector<int> status;
    };
    // The domain decides which ids are limited. In the manager an entry with id 2 already blocks
    // id 3, in a title set ids 3 to 7 may each appear once, and a title refuses id 3 whatever it
    // holds.
    const Row rows[] = {
        {"manager: title menu and root are both entries", 1, {2, 3}, {0, VARNEL_MENU_ENTRY_DUP}},
        {"manager: plain PGCs repeat", 1, {0, 2, 0, 0}, {0, 0, 0, 0}},
        {"title set: each entry once", 2, {3, 4, 5, 6, 7, 3}, {0, 0, 0, 0, 0, VARNEL_MENU_ENTRY_DUP}},
        {"title set: ids 0 and 2 repeat", 2, {2, 2, 0, 0}, {0, 0, 0, 0}},
        {"title: only id 2", 3, {2, 3, 2}, {0, VARNEL_TITLE_TYPE_EXPECTED, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VarnelTitleSet ts;
        VarnelMenuDomain vmg(true);
        VarnelLangUnit* unit = row.domain == 1 ? vmg.GetLangUnit("en")
                               : row.domain == 2 ? ts.GetMenuDomain().GetLangUnit("en")
                                                 : ts.AddTitle();
        int accepted = 0;
        for (size_t i = 0; i < row.menuIds.size(); ++i) {
            // No row expects this value, so a call that leaves the status unwritten fails the
            // comparison.
            int status = 12345;
            VarnelPgc* pgc = unit->AddPgc(row.menuIds[i], &status);
            EXPECT_EQ(status, row.status[i]) << i;
            EXPECT_EQ(pgc != nullptr, row.status[i] == 0) << i;
            accepted += pgc != nullptr;
        }
        // A refused PGC must not stay in the chain. The first id of each row is accepted, so there
        // is a first PGC to count from.
        EXPECT_EQ(unit->GetFirstPgc()->Count(), accepted);
    }
    EXPECT_EQ(VarnelLangUnit::Create(0, nullptr), nullptr);
}

TEST(VarnelMenuDomainTest, LanguageUnitsMatchCodesWithoutRegardToCase)
{
    VarnelMenuDomain domain(false);
    EXPECT_EQ(domain.GetDomainType(), 2);
    VarnelLangUnit* de = domain.GetLangUnit("DE");
    EXPECT_STREQ(de->GetLangCode(), "de");
    EXPECT_EQ(domain.GetLangUnit("de"), de);
    EXPECT_EQ(domain.GetLangUnit("DEU"), de); // the first two characters count
    // Without a code no search takes place: each call adds a new unit with the default "en".
    VarnelLangUnit* a = domain.GetLangUnit(nullptr);
    VarnelLangUnit* b = domain.GetLangUnit(nullptr);
    EXPECT_NE(a, b);
    EXPECT_STREQ(a->GetLangCode(), "en");
    // One character is too short for a code, so this also gives a new "en" unit rather than one of
    // the existing ones.
    VarnelLangUnit* shortCode = domain.GetLangUnit("e");
    EXPECT_STREQ(shortCode->GetLangCode(), "en");
    EXPECT_NE(shortCode, a);
    EXPECT_EQ(domain.GetFirstLangUnit()->Count(), 4);
    EXPECT_STREQ(domain.GetAudioLanguage(7), "  ");
    EXPECT_STREQ(domain.GetSubpictureLanguage(27), "  ");
}

TEST(VarnelMenuDomainTest, PgciUtOfOneUnit)
{
    VarnelMenuDomain domain(false);
    VarnelLangUnit* unit = domain.GetLangUnit("en");
    VarnelPgc* pgc = unit->AddPgc(3);
    for (int i = 0; i < 7; ++i) // 236 + 8 + 7 * 8 = 300 record bytes
        pgc->AddPreCommand();
    VarnelSectorBuffer buf;
    ASSERT_EQ(VarnelMenuDomain::WritePgciUt(domain.GetFirstLangUnit(), false, &buf), VARNEL_OK);
    // 8 + 8 bytes for the table header and its one unit, 8 + 8 for the unit header and its one
    // PGC, then the 300-byte record. The end fields are 331 (0x14B) for the table and 315 (0x13B)
    // for the unit.
    ASSERT_EQ(buf.GetLength(), 332u);
    const std::uint8_t* t = buf.GetData();
    EXPECT_EQ(ToHex(t, 16), "00 01 00 00 00 00 01 4B 65 6E 00 80 00 00 00 10");
    // 0x83 is the entry flag 0x80 together with menu id 3; the record starts 16 bytes into the
    // unit.
    EXPECT_EQ(ToHex(t + 16, 16), "00 01 00 00 00 00 01 3B 83 00 00 00 00 00 00 10");
    EXPECT_EQ(Be(t + 32 + 228, 2), 236u); // the record follows, with its command table
}

TEST(VarnelMenuDomainTest, PgciUtOffsetsAcrossUnitsAndFailures)
{
    VarnelMenuDomain domain(true);
    VarnelLangUnit* en = domain.GetLangUnit("en");
    en->AddPgc(2);
    en->AddPgc(0);
    VarnelLangUnit* fr = domain.GetLangUnit("fr");
    fr->AddPgc(0);
    VarnelSectorBuffer buf;
    ASSERT_EQ(VarnelMenuDomain::WritePgciUt(en, true, &buf), VARNEL_OK);
    const std::uint8_t* t = buf.GetData();
    // en: 8 + 2 * 8 + 2 * 236 = 496 bytes at 24; fr: 8 + 8 + 236 at 520.
    EXPECT_EQ(buf.GetLength(), 24u + 496 + 252);
    EXPECT_EQ(Be(t, 2), 2u);
    EXPECT_EQ(Be(t + 4, 4), 24u + 496 + 252 - 1);
    EXPECT_EQ(ToHex(t + 8, 8), "65 6E 00 80 00 00 00 18");
    // The second unit starts at 24 + 496 = 520, or 0x208. Its flag byte is 0 since it holds no
    // entry menu.
    EXPECT_EQ(ToHex(t + 16, 8), "66 72 00 00 00 00 02 08");
    // PGC offsets count from the unit: the first record is at 8 + 2 * 8 = 24 (0x18), the second at
    // 24 + 236 = 260 (0x104). The plain PGC has category 0.
    EXPECT_EQ(ToHex(t + 24 + 8, 16), "82 00 00 00 00 00 00 18 00 00 00 00 00 00 01 04");

    // One unit without a PGC makes the whole table fail, even though the units before it are
    // complete.
    domain.GetLangUnit("it"); // no PGC
    VarnelSectorBuffer failed;
    EXPECT_EQ(VarnelMenuDomain::WritePgciUt(en, true, &failed), VARNEL_TITLE_EMPTY);
    EXPECT_EQ(VarnelMenuDomain::WritePgciUt(nullptr, true, &failed), VARNEL_NULL_PTR);
    EXPECT_EQ(VarnelMenuDomain::WritePgciUt(en, true, nullptr), VARNEL_NULL_PTR);
}

TEST(VarnelMenuDomainTest, ValidateAndFindThePgcOfAVob)
{
    VarnelMenuDomain vmg(true);
    VarnelVob* first = vmg.AddMenuVob("m1.vob");
    VarnelVob* second = vmg.AddMenuVob("m2.vob");
    VarnelLangUnit* unit = vmg.GetLangUnit(nullptr);
    VarnelPgc* title = unit->AddPgc(2);
    VarnelPgc* other = unit->AddPgc(0);
    other->AddCells(second->GetCells(), false);
    EXPECT_EQ(vmg.FindPgcByVob(second), other);
    // The search goes through the cells the PGCs list, and no PGC lists a cell of this source.
    EXPECT_EQ(vmg.FindPgcByVob(first), nullptr);
    EXPECT_EQ(vmg.Validate(), VARNEL_OK);

    // One more than the 128 commands a DVD command table can hold; adding them is allowed and only
    // Validate objects.
    for (int i = 0; i < 129; ++i)
        title->AddPostCommand();
    EXPECT_EQ(vmg.Validate(), VARNEL_CMD_TOO_MANY);
    // Emptying the list removes the first error, so the wrong menu id added next is what Validate
    // reports.
    title->SetCommandList(VarnelPgc::LIST_POST, nullptr);
    vmg.GetLangUnit("fr")->AddPgc(5); // not a menu the manager has
    EXPECT_EQ(vmg.Validate(), VARNEL_PGC_WRONG_TYPE);

    VarnelMenuDomain menus(false);
    menus.AddMenuVob("a.vob")->SetFrameSize(720, 576);
    menus.AddMenuVob("b.vob")->SetFrameSize(720, 480);
    EXPECT_EQ(menus.Validate(), VARNEL_TITLE_VOB_INCONSIST);
}

TEST(VarnelMenuDomainTest, TitleChaptersAndCommandUse)
{
    VarnelTitleSet ts;
    VarnelLangUnit* title = ts.AddTitle();
    VarnelVob* vob = ts.AddVob("t.vob");
    // With the source's own first cell this makes three. The one with flags 0 starts no chapter,
    // so the count is 2 until every cell is made one.
    vob->AddCell(0, 5.0);
    vob->AddCell(2, 9.0);
    VarnelPgc* pgc = title->AddPgc(2);
    pgc->AddCells(vob->GetCells(), true);
    EXPECT_EQ(title->CountChapters(), 2);
    title->SetEveryCellChapter(true);
    EXPECT_EQ(title->CountChapters(), 3);

    bool cell, prePost, button;
    EXPECT_FALSE(title->GetCommandUse(cell, prePost, button));
    // Asking for a cell's command creates it, which is enough for the title to count as using cell
    // commands.
    pgc->GetCellCommand(vob->GetCells());
    EXPECT_TRUE(title->GetCommandUse(cell, prePost, button));
    EXPECT_TRUE(cell);
    EXPECT_FALSE(prePost);
    EXPECT_FALSE(button);
    VarnelButton* b = pgc->AddButton("b");
    EXPECT_FALSE(pgc->HasButtonCommands()); // a no-op command does not count
    // Now the button's command does something, so the next query reports buttons as well.
    b->GetCommand()->EncodeLinkPgcn(1);
    pgc->AddPreCommand();
    title->GetCommandUse(cell, prePost, button);
    EXPECT_TRUE(prePost);
    EXPECT_TRUE(button);
}

TEST(VarnelMenuDomainTest, TitleSetLanguagesAndValidation)
{
    VarnelTitleSet ts;
    // Index -1 sets every audio language at once, and codes are stored in lower case.
    ts.SetAudioLanguage("DE", -1);
    for (int i = 0; i < VarnelTitleSet::AUDIO_LANGUAGES; ++i)
        EXPECT_STREQ(ts.GetAudioLanguage(i), "de");
    ts.SetSubpictureLanguage("Fr", 31);
    EXPECT_STREQ(ts.GetSubpictureLanguage(31), "fr");
    EXPECT_STREQ(ts.GetSubpictureLanguage(0), "  ");
    ts.SetSubpictureLanguage("nl", 32); // out of range: ignored
    EXPECT_EQ(ts.GetTotalSectors(), 0u);

    VarnelLangUnit* title = ts.AddTitle();
    title->AddPgc(2);
    EXPECT_EQ(ts.Validate(), VARNEL_OK);
    EXPECT_EQ(ts.GetMenuDomain().GetDomainType(), 2);
    ts.AddVob("a.vob")->SetFrameSize(720, 576);
    // The heights agree here, so the differing width alone is enough for the error.
    ts.AddVob("b.vob")->SetFrameSize(352, 576);
    EXPECT_EQ(ts.Validate(), VARNEL_TITLE_VOB_INCONSIST);
    // The menu domain's Validate is the title set's.
    VarnelMenuDomain& menus = ts.GetMenuDomain();
    EXPECT_EQ(menus.Validate(), VARNEL_TITLE_VOB_INCONSIST);
}
