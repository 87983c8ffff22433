// Colour sets and palettes: defaults, records and digests byte for byte, the
// application palette and damaged values.

#include "ModelTestSupport.h"

#include "core/md5/MD5.h"
#include "model/menus/CDvdColor.h"
#include "model/menus/CDvdColorPalette.h"

namespace {

// Gives the expected side of a digest check: the test spells out the bytes, so a change in what an
// object feeds to its digest, or in which order, shows up as a different hex string.
CString DigestOfBytes(const Bytes& bytes)
{
    MD5 md5;
    md5.AddBytes(bytes.data(), bytes.size());
    return md5.GetHexDigest();
}

// Works for any class with an AddToDigest that takes an MD5. Each call starts a fresh MD5, so two
// results can be compared directly.
template <class T>
CString DigestOf(const T& object)
{
    MD5 md5;
    object.AddToDigest(md5);
    return md5.GetHexDigest();
}

// A COLORREF keeps red in its lowest byte, so 16711680 (0xFF0000) is blue and 255 is red.
const COLORREF kDefaultPalette[16] = {16711680, 0,        16777215, 255,     65280, 65535, 8224000, 16711935,
                                      8224125,  125,      32000,    14803425, 8192000, 32222, 8192125, 16711902};

TEST(ColorTest, NewColourSetRecordAndDigest)
{
    CDvdColor color;
    const Bytes bytes = StoreBytes([&](CArchive& ar) { color.Serialize(ar); });
    const Bytes expected = {
        0, 15, 0xFF, 0xFF, 0xFF, 0x00, // slot 0: index, contrast, white
        0, 15, 0xFF, 0x00, 0x00, 0x00, // red
        0, 15, 0x00, 0x00, 0xFF, 0x00, // blue
        0, 15, 0x00, 0x00, 0x00, 0x00, // black
    };
    EXPECT_EQ(bytes, expected);
    // Four slots of six bytes each: index, contrast and a four-byte colour, 24 in all.
    ASSERT_EQ(bytes.size(), std::size_t(CDvdColor::kRecordSize));
    // The digest takes the same 24 values as the record but grouped by field: four indexes, four
    // contrasts, then the four colours of four bytes each. Feeding it the record's bytes as they
    // stand would give another result.
    const Bytes digestBytes = {0, 0, 0, 0, 15, 15, 15, 15, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0, 0, 0,
                               0, 0, 0xFF, 0, 0, 0, 0, 0};
    EXPECT_EQ(DigestOf(color), DigestOfBytes(digestBytes));

    CDvdColor other;
    // Slot 2 starts as 0x00FF0000, so this changes a single bit of one colour, which the digest
    // must still notice.
    other.SetRGB(2, 0x00FE0000);
    EXPECT_NE(DigestOf(other), DigestOf(color));
}

TEST(ColorTest, ConstructionAssignAndSlots)
{
    CDvdColorPalette palette;
    const BYTE indexes[4] = {1, 2, 3, 4};
    const BYTE contrasts[4] = {5, 6, 7, 8};
    CDvdColor color(&palette, indexes, contrasts);
    CDvdColor copy;
    copy.Assign(color);
    EXPECT_EQ(copy.GetColorPalette(), &palette);
    EXPECT_EQ(copy.GetColorIndex(3), 4);
    EXPECT_EQ(copy.GetContrast(0), 5);
    copy.SetColorIndex(9, 3); // no such slot
    EXPECT_EQ(copy.GetColorIndex(9), 0);
    // The range 0 to 15 is enforced when a record is loaded, not here; the next test covers that
    // side.
    copy.SetColorIndex(0, 200); // setters store what they get
    EXPECT_EQ(copy.GetColorIndex(0), 200);
}

TEST(ColorTest, DamagedIndexesAndContrastsAreLimited)
{
    // Index and contrast are limited to 15 each on their own: 16 and 0x80 become 15, as do 255 and
    // 0x10, while the last slot's 7 and 3 are in range and stay.
    const Bytes bytes = {16,   255,  1, 2, 3, 0, 15, 15, 1, 2, 3, 0,
                         0x80, 0x10, 1, 2, 3, 0, 7,  3,  1, 2, 3, 0};
    CDvdColor color;
    LoadBytes(bytes, [&](CArchive& ar) { color.Serialize(ar); });
    const BYTE indexes[4] = {15, 15, 15, 7};
    const BYTE contrasts[4] = {15, 15, 15, 3};
    for (int slot = 0; slot < 4; ++slot) {
        EXPECT_EQ(color.GetColorIndex(slot), indexes[slot]) << slot;
        EXPECT_EQ(color.GetContrast(slot), contrasts[slot]) << slot;
        // The bytes 1, 2, 3, 0 are read lowest first, giving 0x00030201; limiting the other two
        // fields must not shift the colour.
        EXPECT_EQ(color.GetRGB(slot), 0x00030201u) << slot;
    }
}

TEST(ColorTest, PaletteRecordsAndDigest)
{
    CDvdColorPalette palette;
    // Without colours of its own a palette stores just a four-byte flag of 0; with them the flag
    // is 1 and the colours follow.
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { palette.Serialize(ar); }), (Bytes{0, 0, 0, 0}));
    COLORREF own[16];
    for (int i = 0; i < 16; ++i)
        own[i] = 0x00010203u * static_cast<COLORREF>(i);
    palette.SetPalette(own, false);
    const Bytes bytes = StoreBytes([&](CArchive& ar) { palette.Serialize(ar); });
    ASSERT_EQ(bytes.size(), std::size_t(CDvdColorPalette::kRecordSizeOwn));
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), (Bytes{1, 0, 0, 0}));
    // Bytes 8 to 11 hold the second colour, after the flag and the first colour: 0x00010203 stored
    // lowest byte first.
    EXPECT_EQ(Bytes(bytes.begin() + 8, bytes.begin() + 12), (Bytes{3, 2, 1, 0}));
    // The digest covers the colours alone, so the leading flag is skipped.
    EXPECT_EQ(DigestOf(palette), DigestOfBytes(Bytes(bytes.begin() + 4, bytes.end())));

    CDvdColorPalette read;
    LoadBytes(bytes, [&](CArchive& ar) { read.Serialize(ar); });
    COLORREF got[16];
    read.GetPalette(got);
    EXPECT_TRUE(std::equal(got, got + 16, own));
    // A flag of 0 is not merely "nothing to read": loading it drops the sixteen colours read just
    // before.
    LoadBytes({0, 0, 0, 0}, [&](CArchive& ar) { read.Serialize(ar); });
    EXPECT_FALSE(read.HasOwnPalette());
    // A truncated record keeps the colours it had.
    read.SetPalette(own, false);
    // Thirty bytes are the flag, six whole colours and two bytes of the seventh, so the data ends
    // in the middle of a colour.
    EXPECT_THROW(LoadBytes(Bytes(bytes.begin(), bytes.begin() + 30), [&](CArchive& ar) { read.Serialize(ar); }),
                 CArchiveException);
    read.GetPalette(got);
    EXPECT_TRUE(std::equal(got, got + 16, own));
}

TEST(ColorTest, ApplicationPalette)
{
    SettingGuard guard(CGlobal::SETTING_PALETTE);
    CGlobal::Instance().SetSetting(CGlobal::SETTING_PALETTE, u"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,");
    CDvdColorPalette follower;
    COLORREF got[16];
    // With no project bound the setting's default stands in.
    follower.GetPalette(got);
    // The setting already holds 1 to 16 here, yet it is not used until a project is bound.
    EXPECT_TRUE(std::equal(got, got + 16, kDefaultPalette));

    BoundProject project;
    // The same follower now returns other colours without having been touched, so it looks them up
    // at the call instead of keeping a copy.
    follower.GetPalette(got);
    EXPECT_EQ(got[0], 1u);
    EXPECT_EQ(got[15], 16u);

    CDvdColorPalette owner;
    COLORREF values[16];
    for (int i = 0; i < 16; ++i)
        values[i] = 100u + static_cast<COLORREF>(i);
    owner.SetPalette(values, false);
    EXPECT_TRUE(owner.HasOwnPalette());
    owner.SetPalette(values, true); // to the settings: the own array goes
    EXPECT_FALSE(owner.HasOwnPalette());
    EXPECT_EQ(CGlobal::Instance().GetSetting(CGlobal::SETTING_PALETTE),
              u"100,101,102,103,104,105,106,107,108,109,110,111,112,113,114,115,");
    follower.GetPalette(got);
    EXPECT_EQ(got[3], 103u);
    // Neither palette has colours of its own now, so the two must digest alike.
    EXPECT_EQ(DigestOf(follower), DigestOf(owner));

    CDvdColorPalette copy;
    copy.SetPalette(values, false);
    // Assign also carries over the lack of own colours, so the array set a line earlier must go.
    copy.Assign(follower); // from a palette without colours of its own
    EXPECT_FALSE(copy.HasOwnPalette());
}

} // namespace
