#include "tests/assets/AssetTestSupport.h"

#include "assets/loaders/CAssetImage.h"
#include "core/text/DvdErr.h"

#include <cstdlib>
#include <filesystem>
#include <thread>

using namespace assettest;

namespace {

class CAssetManagerTest : public AssetTest {
protected:
    // n small pictures in the media folder, and their tokens.
    std::vector<CAssetToken> MakeImages(int n)
    {
        EXPECT_TRUE(MakePicture("-size 3x2 xc:green", "BMP3:" + Media("seed.bmp")));
        const std::string bytes = ReadText(Media("seed.bmp"));
        std::vector<CAssetToken> tokens;
        for (int i = 0; i < n; ++i) {
            const std::string path = Media("img" + std::to_string(i) + ".bmp");
            WriteText(path, bytes);
            tokens.push_back(TokenOf(path));
        }
        return tokens;
    }
    bool IsLoaded(CAsset* asset) { return static_cast<CAssetImage*>(asset)->GetPicture() != nullptr; }
};

TEST_F(CAssetManagerTest, LeastRecentlyUsedLeavesFirst)
{
    const auto tokens = MakeImages(21);
    std::vector<CAsset*> assets;
    for (int i = 0; i < 20; ++i)
        assets.push_back(manager->GetAsset(tokens[static_cast<std::size_t>(i)]));
    ASSERT_EQ(manager->GetCount(), 20);
    // A hit moves asset 0 to the front, so asset 1 is now the oldest.
    EXPECT_EQ(manager->GetAsset(tokens[0]), assets[0]);
    EXPECT_EQ(manager->GetOrder().front(), assets[0]);
    ASSERT_NE(manager->GetAsset(tokens[20]), nullptr);
    EXPECT_EQ(manager->GetCount(), 20);
    EXPECT_FALSE(manager->IsCached(tokens[1]));
    EXPECT_FALSE(IsLoaded(assets[1]));
    EXPECT_TRUE(manager->IsCached(tokens[0]));

    // The evicted asset's object survives and reloads on its next capability call.
    auto* image = static_cast<CImageSource*>(assets[1]->GetInterface(ASSET_CAP_IMAGE));
    int width = 0;
    int height = 0;
    EXPECT_EQ(image->GetSize(width, height), 0);
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 2);
    EXPECT_TRUE(IsLoaded(assets[1]));
    EXPECT_EQ(manager->GetAssetCount(), 21);
}

TEST_F(CAssetManagerTest, PinnedEntriesStay)
{
    const auto tokens = MakeImages(23);
    std::vector<CAssetPinHolder> pins(20);
    std::vector<CAsset*> pinned;
    for (int i = 0; i < 20; ++i) {
        pinned.push_back(manager->GetAsset(tokens[static_cast<std::size_t>(i)], &pins[static_cast<std::size_t>(i)]));
        ASSERT_NE(pinned.back(), nullptr);
        ASSERT_TRUE(pins[static_cast<std::size_t>(i)]);
    }
    ASSERT_NE(manager->GetAsset(tokens[20]), nullptr);
    EXPECT_EQ(manager->GetCount(), 21);
    // The tail (asset 0) is still pinned: nothing leaves.
    ASSERT_NE(manager->GetAsset(tokens[21]), nullptr);
    EXPECT_EQ(manager->GetCount(), 22);
    // Once unpinned, the next insertion takes exactly that tail, one entry
    // for one entry.
    pins[0].reset();
    ASSERT_NE(manager->GetAsset(tokens[22]), nullptr);
    EXPECT_EQ(manager->GetCount(), 22);
    EXPECT_FALSE(manager->IsCached(tokens[0]));

    // A purge leaves pinned entries loaded for their users.
    manager->Purge(true, true);
    EXPECT_EQ(manager->GetCount(), 19);
    EXPECT_EQ(manager->GetOrder().back(), pinned[1]);
    EXPECT_TRUE(IsLoaded(pinned[1]));
    pins.clear();
    manager->Purge(false, true);
    EXPECT_EQ(manager->GetCount(), 0);
    EXPECT_EQ(manager->GetAssetCount(), 0);
}

TEST_F(CAssetManagerTest, LargePicturesEvictOlderOnesWhileASmallWorkingSetStays)
{
    // Pictures of 1100x1100 (4,840,000 bytes decoded), loaded in turn while
    // three small ones stay in use: beside the latest, one more fits the
    // budget, so each evicts the one before last. One larger than the whole
    // budget stays while it is the latest.
    constexpr std::size_t kLargeBytes = 1100 * 1100 * 4;
    const auto small = MakeImages(3);
    std::vector<CAssetToken> large;
    for (const char* name : {"large0.png", "large1.png", "large2.png", "huge.png"}) {
        const std::string size = std::string(name) == "huge.png" ? "1500x1500" : "1100x1100";
        ASSERT_TRUE(MakePicture("-size " + size + " xc:blue", "PNG:" + Media(name)));
        large.push_back(TokenOf(Media(name)));
    }
    std::vector<CAsset*> loaded;
    for (const CAssetToken& token : large) {
        loaded.push_back(manager->GetAsset(token));
        ASSERT_NE(loaded.back(), nullptr);
        for (const CAssetToken& used : small)
            ASSERT_NE(manager->GetAsset(used), nullptr);
        if (loaded.size() == 3) {
            EXPECT_LE(manager->GetBytes(), CAssetCache::kBudgetBytes + kLargeBytes);
        }
        if (loaded.size() >= 3) {
            const std::size_t gone = loaded.size() - 3;
            EXPECT_FALSE(manager->IsCached(large[gone])) << "large picture " << gone;
            EXPECT_FALSE(IsLoaded(loaded[gone])) << "large picture " << gone;
            EXPECT_TRUE(manager->IsCached(large[gone + 1])) << "large picture " << gone + 1;
        }
        for (const CAssetToken& used : small)
            EXPECT_TRUE(manager->IsCached(used));
    }
    EXPECT_TRUE(IsLoaded(loaded.back()));
    EXPECT_GT(manager->GetBytes(), CAssetCache::kBudgetBytes);
}

TEST_F(CAssetManagerTest, TokensSharingAHashGetTheirOwnAssets)
{
    // 'a' * 33 + 'Z' == 'b' * 33 + '9', so the two paths hash alike.
    ASSERT_TRUE(MakePicture("-size 2x2 xc:red", "BMP3:" + Media("aZ.bmp")));
    ASSERT_TRUE(MakePicture("-size 5x5 xc:red", "BMP3:" + Media("b9.bmp")));
    const CAssetToken first = TokenOf(Media("aZ.bmp"));
    const CAssetToken second = TokenOf(Media("b9.bmp"));
    ASSERT_EQ(first.Hash(), second.Hash());
    CAsset* a = manager->GetAsset(first);
    CAsset* b = manager->GetAsset(second);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(static_cast<CAssetImage*>(b)->GetWidth(), 5);
    EXPECT_EQ(manager->GetAsset(first), a);
}

// Each project's first folder is "\proj\0\", so a file of one name in two
// projects' folders has one token in both. The asset is the file's: the
// next project never gets the last one's picture, nor its failure when that
// file has gone, and the last one's object answers for its own file only.
TEST_F(CAssetManagerTest, ATokenOfTheNextProjectFindsItsOwnFile)
{
    ASSERT_TRUE(MakePicture("-size 2x2 xc:red", "BMP3:" + Media("X/v.bmp")));
    ASSERT_TRUE(MakePicture("-size 5x3 xc:blue", "BMP3:" + Media("Y/v.bmp")));
    const auto width = [](CAsset* asset) { return asset ? static_cast<CAssetImage*>(asset)->GetWidth() : -1; };

    const CAssetToken x = TokenOf(Media("X/v.bmp"));
    CAssetPinHolder xPin; // still drawn by a window of the last project
    CAsset* xAsset = manager->GetAsset(x, &xPin);
    ASSERT_EQ(width(xAsset), 2);

    manager->Purge(true, false); // the next project opens
    const CAssetToken y = TokenOf(Media("Y/v.bmp"));
    ASSERT_EQ(y.GetPath(), x.GetPath());
    CAsset* yAsset = manager->GetAsset(y);
    EXPECT_NE(yAsset, xAsset);
    EXPECT_EQ(width(yAsset), 5);
    EXPECT_EQ(manager->GetAsset(y), yAsset);
    // The last project's object no longer answers for the token.
    auto* xImage = static_cast<CImageSource*>(xAsset->GetInterface(ASSET_CAP_IMAGE));
    int w = 0;
    int h = 0;
    EXPECT_EQ(xImage->GetSize(w, h), ASSET_INVALID);
    xPin.reset();

    // The last project opened again finds its object; with its file gone the
    // next project's file still loads.
    manager->Purge(true, false);
    EXPECT_EQ(manager->GetAsset(TokenOf(Media("X/v.bmp"))), xAsset);
    std::filesystem::remove(Media("X/v.bmp"));
    manager->Purge(true, false);
    ASSERT_EQ(TokenOf(Media("Y/v.bmp")).GetPath(), x.GetPath());
    EXPECT_EQ(width(manager->GetAsset(y)), 5);
    EXPECT_EQ(manager->GetLastError(), 0);

    // A project whose file is gone gets no other project's picture, however
    // recently that was loaded under the token.
    manager->Purge(true, false);
    std::vector<CAssetToken> tokens;
    ASSERT_EQ(manager->AddFile(U(Media("X/v.bmp")), tokens), 0);
    ASSERT_EQ(tokens.size(), 1u);
    ASSERT_EQ(tokens[0].GetPath(), x.GetPath());
    EXPECT_EQ(manager->GetAsset(tokens[0]), nullptr);
    EXPECT_NE(manager->GetLastError(), 0);
}

TEST_F(CAssetManagerTest, FailuresAndRetries)
{
    // A file its kind refuses gives no object (no list reader is registered
    // here, so a text list is of no known format), and a later call tries again.
    std::vector<CAssetToken> tokens;
    WriteText(Media("notes.txt"), "1\n");
    ASSERT_EQ(manager->AddFile(U(Media("notes.txt")), tokens), 0);
    EXPECT_EQ(manager->GetAsset(tokens[0]), nullptr);
    EXPECT_EQ(manager->GetLastError(), FILE_WRONG_TYPE);
    EXPECT_EQ(manager->GetAssetCount(), 0);
    EXPECT_EQ(manager->GetAsset(CAssetToken(u"\\proj\\0\\gone.png")), nullptr);
    EXPECT_EQ(manager->GetLastError(), NO_SUCH_FILE);

    // A damaged first load keeps nothing; putting the file right lets it load.
    WriteText(Media("bad.png"), "not a picture");
    const CAssetToken bad = TokenOf(Media("bad.png"));
    CAssetPinHolder pin;
    EXPECT_EQ(manager->GetAsset(bad, &pin), nullptr);
    EXPECT_FALSE(pin);
    EXPECT_EQ(manager->GetLastError(), IMAGE_LIB_ERR);
    EXPECT_EQ(manager->GetAssetCount(), 0);
    ASSERT_TRUE(MakePicture("-size 4x4 xc:red", "PNG:" + Media("bad.png")));
    CAsset* asset = manager->GetAsset(bad);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(manager->GetLastError(), 0);

    // Once handed out, an object whose reload fails stays (unloaded): callers
    // still hold its interfaces, which answer the code instead of crashing.
    auto* image = static_cast<CImageSource*>(asset->GetInterface(ASSET_CAP_IMAGE));
    manager->Purge(false, false);
    WriteText(Media("bad.png"), "broken again");
    int width = 0;
    int height = 0;
    EXPECT_EQ(image->GetSize(width, height), IMAGE_LIB_ERR);
    EXPECT_EQ(manager->GetAssetCount(), 1);
    ASSERT_TRUE(MakePicture("-size 7x4 xc:red", "PNG:" + Media("bad.png")));
    EXPECT_EQ(image->GetSize(width, height), 0);
    EXPECT_EQ(width, 7);
    EXPECT_EQ(manager->GetAsset(bad), asset);
}

TEST_F(CAssetManagerTest, LastErrorBelongsToEachThread)
{
    const auto tokens = MakeImages(1);
    int workerError = -1;
    std::thread worker([&] {
        manager->GetAsset(CAssetToken(u"\\proj\\0\\missing.png"));
        workerError = manager->GetLastError();
    });
    worker.join();
    EXPECT_EQ(workerError, NO_SUCH_FILE);
    ASSERT_NE(manager->GetAsset(tokens[0]), nullptr);
    EXPECT_EQ(manager->GetLastError(), 0);
}

TEST_F(CAssetManagerTest, ThreadsShareTheManager)
{
    const auto tokens = MakeImages(30);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                for (std::size_t i = 0; i < tokens.size(); ++i) {
                    CAssetPinHolder pin;
                    CAsset* asset = manager->GetAsset(tokens[(i + static_cast<std::size_t>(t) * 7) % tokens.size()], &pin);
                    ASSERT_NE(asset, nullptr);
                    EXPECT_TRUE(IsLoaded(asset));
                    CString path;
                    manager->GetFilePath(tokens[i], path, 0);
                    std::vector<CAssetToken> more;
                    manager->AddFile(U(Media("img" + std::to_string(i) + ".bmp")), more);
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(manager->GetAssetCount(), 30);
}

TEST_F(CAssetManagerTest, KindsAndInterfaces)
{
    struct Row {
        LPCTSTR token;
        int kind;
    };
    const Row rows[] = {
        {u"\\proj\\0\\a.MPG", ASSET_CAP_MPEG_VIDEO}, {u"\\proj\\0\\a.psd", ASSET_CAP_LAYERED},
        {u"\\proj\\0\\a.Jpeg", ASSET_CAP_IMAGE},     {u"\\proj\\0\\a.wav", 0},
        {u"\\proj\\0\\a", 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(GetTokenVisualKind(CAssetToken(row.token)), row.kind) << CString(row.token).ToUtf8();

    const auto tokens = MakeImages(1);
    CAsset* still = manager->GetAsset(tokens[0]);
    ASSERT_NE(still, nullptr);
    EXPECT_NE(still->GetInterface(ASSET_CAP_IMAGE), nullptr);
    EXPECT_EQ(still->GetInterface(ASSET_CAP_IMAGE)->GetAsset(), still);
    EXPECT_EQ(still->GetInterface(ASSET_CAP_LAYERED), nullptr);
    EXPECT_EQ(still->GetInterface(ASSET_CAP_IMAGE | 1), nullptr);
}

TEST_F(CAssetManagerTest, DefaultImageAndTheProgramInstance)
{
    // Without the file there is no default image, and the next call tries again.
    EXPECT_EQ(manager->GetDefaultImage(), nullptr);
    ASSERT_TRUE(MakePicture("-size 32x32 xc:black", "BMP3:" + program + "/shapes/GenericBlack.bmp"));
    CImageSource* image = manager->GetDefaultImage();
    ASSERT_NE(image, nullptr);
    CAssetToken token;
    image->GetAsset()->GetToken(token);
    EXPECT_EQ(token.GetPath(), CString(u"\\shapes\\GenericBlack.bmp"));
    int width = 0;
    int height = 0;
    EXPECT_EQ(image->GetSize(width, height), 0);
    EXPECT_EQ(width, 32);

    // The program's manager belongs to CGlobal.
    CAssetManager& global = CAssetManager::Instance();
    EXPECT_EQ(CGlobal::Instance().GetAssetManager(), static_cast<CGlobalAssets*>(&global));
    EXPECT_EQ(&CAssetManager::Instance(), &global);
}

} // namespace

// A folder a drag brings in serves the drag alone: its alias is not written
// with the project, it goes with the last hold on it unless a drop kept it,
// and its number is not handed to the next folder (a token of the old folder
// would find the new folder's file of that name). Asked for other than by a
// drag (a file chosen in a dialog), it is the project's.
TEST_F(CAssetManagerTest, ADraggedFolderIsTheProjectsOnlyOnceKept)
{
    MakeImages(1);
    std::filesystem::create_directories(Media("dragged"));
    std::filesystem::copy_file(Media("img0.bmp"), Media("dragged/img.bmp"));
    const auto count = [&] { return manager->WithResolver([](CAssetResolver& r) { return r.GetFolderToAlias().GetCount(); }); };
    const auto stored = [&] {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            manager->Serialize(ar);
        }
        const ULONGLONG length = file.GetLength();
        BYTE* bytes = file.Detach();
        std::string text(reinterpret_cast<const char*>(bytes), std::size_t(length));
        free(bytes);
        return text;
    };
    const auto aliasOf = [&](const char16_t* folder) {
        return manager->WithResolver([&](CAssetResolver& r) {
            CString alias;
            CString key;
            r.GetDragAlias(folder, alias, key);
            return alias;
        });
    };
    const int before = count();
    const std::string project = stored();

    // A missing file is registered all the same: what it is shows only when
    // loaded. Two handlers hold its folder: it goes with the second.
    std::vector<CAssetToken> tokens;
    int hold = 0;
    manager->AddDraggedFile(U("/nonexistent/walk/missing.png"), tokens, hold);
    ASSERT_NE(hold, 0);
    const int second = manager->ShareDragFolder(hold);
    EXPECT_EQ(count(), before + 1);
    EXPECT_EQ(stored(), project) << "a drag's folder is not written with the project";
    const CString forgotten = aliasOf(u"/nonexistent/walk/");
    manager->ReleaseDragFolder(hold, false);
    EXPECT_EQ(count(), before + 1) << "still held";
    manager->ReleaseDragFolder(second, false);
    manager->ReleaseDragFolder(second, false);
    EXPECT_EQ(count(), before);
    EXPECT_EQ(manager->WithResolver([](CAssetResolver& r) { return r.GetAliasToFolder().GetCount(); }), before);
    EXPECT_NE(aliasOf(u"/elsewhere/"), forgotten);

    // Kept by a drop: the project's, written, and no release takes it back.
    tokens.clear();
    ASSERT_EQ(manager->AddDraggedFile(U(Media("dragged/img.bmp")), tokens, hold), 0);
    ASSERT_NE(hold, 0);
    ASSERT_EQ(tokens.size(), 1u);
    const int other = manager->ShareDragFolder(hold);
    manager->ReleaseDragFolder(hold, true);
    manager->ReleaseDragFolder(other, false);
    CString path;
    EXPECT_EQ(manager->GetFilePath(tokens.front(), path, 0), 0) << "the used folder stays";
    EXPECT_NE(stored(), project);
    tokens.clear();
    manager->AddDraggedFile(U(Media("dragged/img.bmp")), tokens, hold);
    EXPECT_EQ(hold, 0) << "a kept folder is held by no drag";

    // A file of a drag's folder chosen otherwise makes the folder the project's.
    const std::string kept = stored();
    tokens.clear();
    manager->AddDraggedFile(U("/nonexistent/chosen/a.png"), tokens, hold);
    EXPECT_EQ(stored(), kept);
    tokens.clear();
    manager->AddFile(U("/nonexistent/chosen/b.png"), tokens);
    manager->ReleaseDragFolder(hold, false);
    EXPECT_NE(stored(), kept);
}
