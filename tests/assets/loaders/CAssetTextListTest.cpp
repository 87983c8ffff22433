/*
 * Follows a text list from the manager's asset lookup to the values a caller reads, with a fake
 * reader in place of real parsing. Each test writes a small file whose first word decides whether
 * the fake fills the content, fails or declines. The reader is set outside the fixture's own
 * members, so it is installed before each test and cleared after it.
 */
#include "tests/assets/AssetTestSupport.h"

#include "assets/loaders/CAssetTextList.h"
#include "core/text/DvdErr.h"

using namespace assettest;

namespace {

// A stand-in for the model's readers: files whose first line is "list"
// hold three entries, a rate of 12.5 and colour 0; "fail" files fail to read.
int FakeReader(CAssetManager&, const CString& path, CTextListContent& content)
{
    const std::string text = ReadText(path.ToUtf8());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // and the newline after the word does not matter.
    if (text.rfind("fail", 0) == 0)
        return READ_FILE_ERR;
    if (text.rfind("list", 0) != 0)
        return FILE_WRONG_TYPE;
    for (int i = 0; i < 3; ++i)
        content.entries.push_back(std::make_unique<CTextListEntry>());
    content.frameRate = 12.5;
    content.colors[0] = 0xFFFF;
    content.colors[5] = 0x123456; // not in the mask: never handed out
    content.colorMask = 0x1 | 0x10000; // a bit above 15 is no palette entry
    content.kind = 1;
    content.description = u"fake";
    return 0;
}

class CAssetTextListTest : public AssetTest {
protected:
    void SetUp() override
    {
        AssetTest::SetUp();
        SetTextListReader(&FakeReader);
    }
    void TearDown() override
    {
        SetTextListReader(nullptr);
        AssetTest::TearDown();
    }

    // Null means either that the manager gave no asset or that the asset has no text list; the
    // refusal tests therefore read GetLastError as well.
    CTextList* ListOf(const std::string& name)
    {
        CAsset* asset = manager->GetAsset(TokenOf(Media(name)));
        return asset ? dynamic_cast<CTextList*>(asset->GetInterface(ASSET_CAP_TEXT_LIST)) : nullptr;
    }
};

TEST_F(CAssetTextListTest, AnswersEntriesRateColoursAndDescription)
{
    WriteText(Media("a.srt"), "list\n");
    CTextList* list = ListOf("a.srt");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetAsset()->GetInterface(ASSET_CAP_DEFINITION), nullptr);
    // Starts at -1 so that a later 0 proves the call wrote it.
    int status = -1;
    EXPECT_EQ(list->GetCount(&status), 3);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(list->GetKind(), 1);
    EXPECT_EQ(list->GetDescription(), CString(u"fake"));
    EXPECT_DOUBLE_EQ(list->GetFrameRate(), 12.5);
    EXPECT_NE(list->GetEntry(0), nullptr);
    EXPECT_NE(list->GetEntry(2), nullptr);
    EXPECT_EQ(list->GetEntry(-1), nullptr);
    EXPECT_EQ(list->GetEntry(3), nullptr);

    DWORD colors[kTextListColors];
    for (DWORD& color : colors)
        color = 0xABCDEF;
    // The mask 0x10001 comes back as 1: bit 16 is dropped and only slot 0 is written, so slot 5
    // keeps the filler too.
    EXPECT_EQ(list->GetColors(colors, &status), 1u);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(colors[0], 0xFFFFu);
    for (int i = 1; i < kTextListColors; ++i)
        EXPECT_EQ(colors[i], 0xABCDEFu) << i;
}

TEST_F(CAssetTextListTest, FrameRateOverrideIsTheCallersUntilTheAssetGoes)
{
    WriteText(Media("b.sub"), "list\n");
    CTextList* list = ListOf("b.sub");
    ASSERT_NE(list, nullptr);
    list->SetFrameRate(25.0);
    // Emptying the cache unloads the asset; the override stays, and is
    // answered without loading it again.
    manager->Purge(false, false);
    // With the file now failing, a reload would show: 25.0 with status 0 can come only from the
    // stored override.
    WriteText(Media("b.sub"), "fail\n");
    int status = -1;
    EXPECT_DOUBLE_EQ(list->GetFrameRate(&status), 25.0);
    EXPECT_EQ(status, 0);
    // Without an override the list's rate needs the asset, which now fails.
    list->SetFrameRate(0.0);
    // A rate of 0.0 is also what a failed load answers, so the status tells the two apart.
    EXPECT_DOUBLE_EQ(list->GetFrameRate(&status), 0.0);
    EXPECT_EQ(status, READ_FILE_ERR);
    EXPECT_EQ(list->GetCount(&status), 0);
    EXPECT_EQ(status, READ_FILE_ERR);
}

TEST_F(CAssetTextListTest, RefusedFilesAndMissingReader)
{
    WriteText(Media("c.txt"), "nothing a reader takes\n");
    EXPECT_EQ(ListOf("c.txt"), nullptr);
    EXPECT_EQ(manager->GetLastError(), FILE_WRONG_TYPE);

    WriteText(Media("d.son"), "fail\n");
    EXPECT_EQ(ListOf("d.son"), nullptr);
    EXPECT_EQ(manager->GetLastError(), READ_FILE_ERR);

    // Without a reader, even a good list file ends in the same code as a declined one.
    SetTextListReader(nullptr);
    WriteText(Media("e.sst"), "list\n");
    EXPECT_EQ(ListOf("e.sst"), nullptr);
    EXPECT_EQ(manager->GetLastError(), FILE_WRONG_TYPE);
}

TEST_F(CAssetTextListTest, ListInsideZipHasNoAsset)
{
    ASSERT_TRUE(WriteZip(Media("subs.zip"), {{"film.srt", "list\n"}}));
    std::vector<CAssetToken> tokens;
    // Adding the archive succeeds and yields a token for its member; the refusal comes only when
    // the asset is asked for.
    ASSERT_EQ(manager->AddFile(U(Media("subs.zip")), tokens), 0);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(manager->GetAsset(tokens[0]), nullptr);
    EXPECT_EQ(manager->GetLastError(), ASSET_UNK_TYPE);
}

} // namespace
