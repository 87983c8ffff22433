/*
 * Checks the settings that CGlobal keeps as text under one registry key, addressed by id through a
 * table of names and defaults. The fixture's helpers go around CGlobal to the store, so its
 * readers and writers are tested separately. A read takes the stored text, or the default when
 * there is none, and then parses it; list values end every entry with a comma. The later tests
 * cover when a value may come from memory instead of the store, and use from several threads.
 */
#include "StateTestSupport.h"

#include "platform/registry/CRegStore.h"

#include <clocale>

namespace {

// Spelled out in full, so that a change to the key CGlobal builds, which would orphan settings
// already stored, fails a test.
const char16_t* kKey = u"Software\\Mirolan\\Thornquaile\\Settings";

class CGlobalSettingsTest : public ::testing::Test {
protected:
    // Writes the exact text given, including malformed lists the setters would not produce. A
    // failed ASSERT in here ends this helper but not the test that called it.
    void Store(int id, const char16_t* text)
    {
        ASSERT_EQ(CRegStore::Instance().SetString(kKey, global.GetSettingName(id), text),
                  ERROR_SUCCESS);
    }
    // Returns the raw text without the table's default, so a value that was never written is not
    // mistaken for one that was.
    std::u16string Stored(int id)
    {
        std::u16string text;
        CRegStore::Instance().GetString(kKey, global.GetSettingName(id), &text);
        return text;
    }

    TempHome home;
    CGlobal global;
};

TEST_F(CGlobalSettingsTest, TableNamesAndDefaults)
{
    EXPECT_EQ(CString(global.GetSettingName(CGlobal::SETTING_ISPAL)), u"IsPAL");
    EXPECT_EQ(CString(global.GetSettingName(CGlobal::SETTING_TIPPALOVERL)), u"TipPalOverl");
    EXPECT_EQ(CString(global.GetSettingName(CGlobal::SETTING_TIP_FILEPOS)), u"Tip_FilePos");
    // The final comma belongs to the format: the list readers do not accept an entry without it.
    EXPECT_EQ(CString(global.GetSettingDefault(CGlobal::SETTING_THUMBSIZE)), u"96,96,");
    // 14 and 15 and ids outside the table name nothing and read empty.
    for (int id : {14, 15, -1, 28, 1000}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(CString(global.GetSettingName(id)), u"");
        EXPECT_TRUE(global.GetSetting(id).IsEmpty());
        // Writing to an id without a name has to be harmless; nothing is checked afterwards.
        global.SetSetting(id, u"x");
    }
    EXPECT_EQ(global.GetSettingsKey(), kKey);
}

TEST_F(CGlobalSettingsTest, MissingValuesReadTheirDefaults)
{
    EXPECT_EQ(global.GetSetting(CGlobal::SETTING_MENUBTNSHAPE), u"OutlineHilite.psd");
    EXPECT_EQ(global.GetSettingInt(CGlobal::SETTING_POSTERFRAME), 60);
    EXPECT_DOUBLE_EQ(global.GetSettingDouble(CGlobal::SETTING_MENUDELAY), 30.0);
    // Starts at zero, so the -1 below must have come from the default text and not from a failed
    // read.
    int pair[2] = {};
    EXPECT_TRUE(global.GetSettingIntArray(CGlobal::SETTING_PROGRESSDLG, pair, 2));
    EXPECT_EQ(pair[0], -1);
    int palette[16] = {};
    EXPECT_TRUE(global.GetSettingIntArray(CGlobal::SETTING_PALETTE, palette, 16));
    EXPECT_EQ(palette[0], 16711680);
    EXPECT_EQ(palette[15], 16711902);
    int map[9] = {};
    EXPECT_TRUE(global.GetSettingIntArray(CGlobal::SETTING_COLORMAP, map, 9));
    EXPECT_EQ(map[0], 0x03020100);
    EXPECT_EQ(map[3], 0);
    CString style[6];
    EXPECT_TRUE(global.GetSettingStringArray(CGlobal::SETTING_SUBPTXTSTYLE, style, 6));
    EXPECT_EQ(style[0], u"Arial");
    EXPECT_EQ(style[1], u"28");
    // String lists hand back each entry as text, so the colour is not turned into a number.
    EXPECT_EQ(style[5], u"0xFFFFFF");
}

TEST_F(CGlobalSettingsTest, IntListsParseWithAutomaticBase)
{
    struct Row {
        const char* name;
        const char16_t* text;
        int count;
        bool ok;
        // The entries that must be written. It is shorter than count when the text runs out of
        // complete entries.
        std::vector<int> values;
    };
    // An entry counts once its comma is seen, so "96,96" gives one value and false. The prefix
    // picks the base: 0x10 is 16, 010 is 8, and 08 stops at the 8 and reads 0. 99999999999 is
    // clamped to 0xFFFFFFFF, which is -1 as an int, and not cut to its low 32 bits, which would
    // give 1215752191. Entries beyond the count asked for are ignored.
    const Row rows[] = {
        {"decimal pair", u"96,96,", 2, true, {96, 96}},
        {"missing final comma", u"96,96", 2, false, {96}},
        {"hex", u"0x10,0X1f,", 2, true, {16, 31}},
        {"octal", u"010,", 1, true, {8}},
        {"minus one", u"-1,", 1, true, {-1}},
        {"blank before value", u" 7,", 1, true, {7}},
        {"stops at the first non-digit", u"12abc,0x,", 2, true, {12, 0}},
        {"no digits reads zero", u"abc,,", 2, true, {0, 0}},
        {"octal stops at 8", u"08,", 1, true, {0}},
        {"too large clamps", u"99999999999,", 1, true, {-1}},
        {"fewer entries than asked", u"1,2,3,4,", 2, true, {1, 2}},
        {"empty text", u"", 1, false, {}},
        {"32-bit wrap of hex", u"0xFFFFFFFF,", 1, true, {-1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Store(CGlobal::SETTING_COLOR3SEEK, row.text);
        // The filler 12345 occurs in no row, so an entry the reader did not touch can be
        // recognised afterwards.
        std::vector<int> values(std::size_t(row.count), 12345);
        EXPECT_EQ(global.GetSettingIntArray(CGlobal::SETTING_COLOR3SEEK, values.data(), row.count),
                  row.ok);
        for (std::size_t i = 0; i < row.values.size(); ++i)
            EXPECT_EQ(values[i], row.values[i]) << i;
        // Values past a shortfall are left as they were.
        for (std::size_t i = row.values.size(); i < values.size(); ++i)
            EXPECT_EQ(values[i], 12345) << i;
    }
}

TEST_F(CGlobalSettingsTest, PairIsStoredOnlyWhenBothValuesRead)
{
    Store(CGlobal::SETTING_THUMBSIZE, u"120,90,");
    int w = 1, h = 2;
    EXPECT_TRUE(global.GetSettingIntPair(CGlobal::SETTING_THUMBSIZE, w, h));
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 90);
    // Without its last comma the second entry does not count. The 50 could be read, but w must not
    // change without h, so both keep 120 and 90.
    Store(CGlobal::SETTING_THUMBSIZE, u"50,60");
    EXPECT_FALSE(global.GetSettingIntPair(CGlobal::SETTING_THUMBSIZE, w, h));
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 90);
}

TEST_F(CGlobalSettingsTest, SingleNumbersAreDecimal)
{
    struct Row {
        const char16_t* text;
        int asInt;
        double asDouble;
    };
    // Unlike lists, single numbers know no prefixes: "0x10" stops at the x and reads 0. The
    // integer form drops the fraction, so 4.5 gives 4, and is held at the limits of int, while the
    // double keeps the full value. The lowest int is written as a subtraction because 2147483648
    // does not fit in an int.
    const Row rows[] = {
        {u"0x10", 0, 0.0},       {u"30.0", 30, 30.0},      {u"  -12", -12, -12.0},
        {u"+7", 7, 7.0},         {u"abc", 0, 0.0},         {u"", 0, 0.0},
        {u"4.5", 4, 4.5},        {u"99999999999", 2147483647, 99999999999.0},
        {u"-99999999999", -2147483647 - 1, -99999999999.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(CString(row.text).ToUtf8());
        Store(CGlobal::SETTING_TVSAFE, row.text);
        EXPECT_EQ(global.GetSettingInt(CGlobal::SETTING_TVSAFE), row.asInt);
        EXPECT_DOUBLE_EQ(global.GetSettingDouble(CGlobal::SETTING_TVSAFE), row.asDouble);
    }
}

TEST_F(CGlobalSettingsTest, WritersUseTheStoredForms)
{
    global.SetSettingDouble(CGlobal::SETTING_SUBDELAY, 4.5);
    EXPECT_EQ(Stored(CGlobal::SETTING_SUBDELAY), u"4.500000");
    global.SetSettingDouble(CGlobal::SETTING_MENUDELAY, 30);
    EXPECT_EQ(Stored(CGlobal::SETTING_MENUDELAY), u"30.000000");

    // The decimal point stays a full stop whatever the user's locale says.
    const char* before = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the text that before points to.
    const std::string saved = before ? before : "C";
    // Answers null when the system does not have this locale, and the check is then skipped
    // instead of failing. With it active, plain printf formatting would write 2,250000, and the
    // comma would read as a list separator.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
        global.SetSettingDouble(CGlobal::SETTING_SUBDELAY, 2.25);
        EXPECT_EQ(Stored(CGlobal::SETTING_SUBDELAY), u"2.250000");
        EXPECT_DOUBLE_EQ(global.GetSettingDouble(CGlobal::SETTING_SUBDELAY), 2.25);
    }
    // The locale belongs to the whole process, so it is put back for the tests that follow.
    std::setlocale(LC_NUMERIC, saved.c_str());

    const int values[] = {1, -2};
    global.SetSettingIntArray(CGlobal::SETTING_COLOR3CHAP, values, 2);
    // The last entry gets its comma too, which is what lets the reader accept it. A count of zero
    // stores empty text.
    EXPECT_EQ(Stored(CGlobal::SETTING_COLOR3CHAP), u"1,-2,");
    global.SetSettingIntArray(CGlobal::SETTING_COLOR3CHAP, values, 0);
    EXPECT_EQ(Stored(CGlobal::SETTING_COLOR3CHAP), u"");

    global.SetSettingInt(CGlobal::SETTING_ISPAL, 1);
    EXPECT_EQ(Stored(CGlobal::SETTING_ISPAL), u"1");

    // The blank before 12 and the empty third entry must both survive the round trip. The empty
    // one shows in the stored text as the second of two commas at the end.
    const CString texts[] = {CString(u"Arial"), CString(u" 12"), CString(u"")};
    global.SetSettingStringArray(CGlobal::SETTING_TXTSTYLE, texts, 3);
    EXPECT_EQ(Stored(CGlobal::SETTING_TXTSTYLE), u"Arial, 12,,");
    CString back[3];
    EXPECT_TRUE(global.GetSettingStringArray(CGlobal::SETTING_TXTSTYLE, back, 3));
    EXPECT_EQ(back[1], u" 12");
}

TEST_F(CGlobalSettingsTest, EveryReadGoesToTheStore)
{
    // The default, then a value written behind CGlobal's back, then the default again after
    // deletion: a remembered value would fail the second or third check.
    EXPECT_EQ(global.GetSettingInt(CGlobal::SETTING_ISPAL), 0);
    Store(CGlobal::SETTING_ISPAL, u"1");
    EXPECT_EQ(global.GetSettingInt(CGlobal::SETTING_ISPAL), 1);
    CRegStore::Instance().DeleteValue(kKey, u"IsPAL");
    EXPECT_EQ(global.GetSettingInt(CGlobal::SETTING_ISPAL), 0);

    // A null default reads as empty text when the value is missing.
    EXPECT_EQ(global.ReadProfileText(u"Path_data", nullptr), u"");
    global.WriteProfileText(u"Path_data", u"/x");
    EXPECT_EQ(global.ReadProfileText(u"Path_data", u"def"), u"/x");
}

// Within an event-loop pass a setting comes from memory after its first read:
// this process's writes are read back at once, whichever way they went to the
// store; another store's (another process's) from the next pass; a thread
// that marks no passes reads every value from the store as before.
TEST_F(CGlobalSettingsTest, APassKeepsValuesButNotOverOwnWritesOrIntoTheNextPass)
{
    CRegStore other;  // stands in for another process: its own cache of the file
    const auto setOther = [&](const char16_t* text) {
        ASSERT_EQ(other.SetString(kKey, u"IsPAL", text), ERROR_SUCCESS);
    };
    // A pass belongs to the thread that begins it, so it runs on a thread of its own and leaves
    // the test's main thread without one.
    std::thread loop([&] {
        CRegStore::BeginReadPass();
        EXPECT_EQ(global.GetSettingInt(CGlobal::SETTING_ISPAL), 0);
        struct OwnWrite {
            const char* how;
            const char16_t* text;
            int value;
            // The three routes end in the same store, and a read later in the pass must see the
            // write whichever was used. Otherwise the loop would keep returning the 0 it read
            // first.
            std::function<void(const char16_t*)> write;
        } const writes[] = {
            {"through CGlobal", u"1", 1, [&](const char16_t* t) { global.SetSetting(CGlobal::SETTING_ISPAL, t); }},
            {"through the store", u"2", 2, [&](const char16_t* t) { Store(CGlobal::SETTING_ISPAL, t); }},
            {"as raw text", u"3", 3, [&](const char16_t* t) { global.WriteProfileText(u"IsPAL", t); }},
        };
        for (const OwnWrite& own : writes) {
            own.write(own.text);
            EXPECT_EQ(global.GetSettingInt(CGlobal::SETTING_ISPAL), own.value) << own.how;
        }
        CRegStore::Instance().DeleteValue(kKey, u"IsPAL");
        EXPECT_EQ(global.GetSettingInt(CGlobal::SETTING_ISPAL), 0) << "a deleted value reads its default at once";

        // This goes through the other store object, so nothing tells the first one about it. The
        // old value is expected until the next pass begins.
        setOther(u"7");
        EXPECT_EQ(global.GetSettingInt(CGlobal::SETTING_ISPAL), 0) << "kept for the rest of the pass";
        CRegStore::BeginReadPass();
        EXPECT_EQ(global.GetSettingInt(CGlobal::SETTING_ISPAL), 7) << "the next pass reads the file again";
    });
    // Joined before the second thread starts, so the file is certain to hold 7 when that thread
    // reads it.
    loop.join();

    std::thread plain([&] {
        // A new thread starts with pass number 0, which means that no pass is under way.
        ASSERT_EQ(CRegStore::CurrentReadPass(), 0u);
        EXPECT_EQ(global.GetSettingInt(CGlobal::SETTING_ISPAL), 7);
        setOther(u"8");
        EXPECT_EQ(global.GetSettingInt(CGlobal::SETTING_ISPAL), 8) << "no pass: another store's write at once";
    });
    plain.join();
}

TEST_F(CGlobalSettingsTest, ReadsAndWritesFromSeveralThreadsAtOnce)
{
    std::vector<std::thread> threads;
    std::atomic<int> bad{0};
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value, because the loop variable moves on while the
        // threads run. The counter is shared and therefore atomic.
        threads.emplace_back([this, t, &bad] {
            for (int i = 0; i < 50; ++i) {
                global.SetSettingInt(CGlobal::SETTING_TIP_FILEPOS, t * 1000 + i);
                const int v = global.GetSettingInt(CGlobal::SETTING_TIP_FILEPOS);
                // Another thread may write between the two calls, so the value need not be this
                // thread's own. The values written run from 0 to 3 * 1000 + 49 = 3049, and a
                // result outside 0 to 3999 would mean a damaged read.
                if (v < 0 || v >= 4000)
                    ++bad;
                int pair[2];
                // This setting is not written here, so its default must parse every time, even
                // while the others are writing.
                if (!global.GetSettingIntArray(CGlobal::SETTING_THUMBSIZE, pair, 2))
                    ++bad;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(bad.load(), 0);
}

TEST_F(CGlobalSettingsTest, ApplicationTitleNamesTheKey)
{
    // The title is part of the key path, so settings written from now on go to a different key.
    global.SetApplicationTitle(u"Other");
    global.SetSettingInt(CGlobal::SETTING_ISPAL, 1);
    std::u16string text;
    EXPECT_EQ(CRegStore::Instance().GetString(u"Software\\Mirolan\\Other\\Settings", u"IsPAL", &text),
              ERROR_SUCCESS);
    EXPECT_EQ(text, u"1");
}

}  // namespace
