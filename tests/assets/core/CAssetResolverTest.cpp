/*
 * Checks how folders are turned into short aliases, how tokens built on those aliases are turned
 * back into a file or an archive member, and how the alias tables survive being stored and loaded.
 * The tests reach the resolver through the manager's WithResolver callback, or through manager
 * calls such as GetFilePath and MakeToken. Project numbers are handed out in the order folders are
 * first seen, so the expected tokens depend on the order of the calls before them. Several tests
 * store the tables and load them into a second manager, which must then answer for tokens made by
 * the first.
 */
#include "tests/assets/AssetTestSupport.h"

#include "core/text/DvdErr.h"
#include "platform/mfc/CMapStringToString.h"

using namespace assettest;

namespace {

class CAssetResolverTest : public AssetTest {
protected:
    // Asking has a side effect: a folder not yet known is given the next free project number.
    // Adding or moving a call therefore shifts the numbers that later lines expect.
    CString Alias(const std::string& folder)
    {
        CString alias;
        EXPECT_EQ(manager->WithResolver([&](CAssetResolver& r) { return r.GetAlias(U(folder), alias); }), 0);
        return alias;
    }
    // With search off, a token that was never registered answers NO_FILE_MAPPING. With search on,
    // the folders and archives behind its alias are looked through as well, and a miss answers
    // NO_SUCH_FILE.
    int Resolve(const CAssetToken& token, CString& file, CString& member, bool search = true)
    {
        return manager->WithResolver([&](CAssetResolver& r) { return r.Resolve(token, file, member, search); });
    }
    /// The two tables of a stored alias section, read as the class library's maps.
    static void ReadTables(CMemFile& file, CMapStringToString& folderToAlias, CMapStringToString& aliasToFolder)
    {
        // Storing leaves the file position at the end, so it has to go back before the archive
        // starts to load.
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        // The section is one sequential stream with the folder table first; reading the two maps
        // in the other order would swap keys and values.
        folderToAlias.Serialize(ar);
        aliasToFolder.Serialize(ar);
    }
};

TEST_F(CAssetResolverTest, ProgramAliasesAndProjectNumbers)
{
    // No folder has been asked for yet, so the program aliases must be there from the manager's
    // own setup.
    CString folder;
    ASSERT_TRUE(manager->WithResolver([&](CAssetResolver& r) { return r.LookupAlias(u"\\shapes\\", folder); }));
    EXPECT_EQ(folder, U(program + "/shapes/"));
    EXPECT_TRUE(fs::is_directory(program + "/buttons"));

    // Folders are keyed without regard to case or the final separator.
    EXPECT_EQ(Alias(root + "/Video"), CString(u"\\proj\\0\\"));
    // This is the folder of the line above in another spelling, so it gets the same alias and uses
    // up no number. That is why the media folder gets 1 and not 2.
    EXPECT_EQ(Alias(root + "/video/"), CString(u"\\proj\\0\\"));
    EXPECT_EQ(Alias(media), CString(u"\\proj\\1\\"));
    // The alias keeps the folder's real name, which is what opens files.
    ASSERT_TRUE(manager->WithResolver([&](CAssetResolver& r) { return r.LookupAlias(u"\\proj\\0\\", folder); }));
    // The lower-case spelling asked for second did not replace the name given first. On a file
    // system that tells case apart, opening files through "/video/" would fail.
    EXPECT_EQ(folder, U(root + "/Video/"));

    // After loading a project that uses 0 and 1, a new folder gets 2.
    auto loaded = Reload(root + "/aliases.bin");
    CString alias;
    EXPECT_EQ(loaded->WithResolver([&](CAssetResolver& r) { return r.GetAlias(U(root + "/other"), alias); }), 0);
    EXPECT_EQ(alias, CString(u"\\proj\\2\\"));
}

TEST_F(CAssetResolverTest, StoredTablesFollowTheMapOrder)
{
    ASSERT_TRUE(MakePicture("-size 4x4 xc:red", "PNG:" + Media("a.png")));
    // The token itself is not needed; making it registers the media folder as project folder 0,
    // which gives the tables their fifth entry.
    TokenOf(Media("a.png"));
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        manager->Serialize(ar);
        ar.Close();
    }
    CMapStringToString folderToAlias;
    CMapStringToString aliasToFolder;
    ReadTables(file, folderToAlias, aliasToFolder);
    // Four program folders and the media folder, in each table.
    ASSERT_EQ(folderToAlias.GetCount(), 5);
    ASSERT_EQ(aliasToFolder.GetCount(), 5);
    CString value;
    // Folder keys are stored in lower case and end with a separator, so the lookup must build its
    // key the same way. The folder held as a value in the other table keeps its real case.
    ASSERT_TRUE(folderToAlias.Lookup(U(media + "/").MakeLower(), value));
    EXPECT_EQ(value, CString(u"\\proj\\0\\"));
    ASSERT_TRUE(aliasToFolder.Lookup(u"\\proj\\0\\", value));
    EXPECT_EQ(value, U(media + "/"));

    // The class library's own maps, filled in the order the aliases were
    // made, write the same bytes.
    CMapStringToString expectFolders;
    // Keys that share a hash bucket are written in an order that depends on when they were
    // inserted, so the same pairs added in another sequence could give different bytes. The
    // program folders go in first, in the order listed, and the media folder last.
    CMapStringToString expectAliases;
    const std::pair<const char*, LPCTSTR> made[] = {{"/shapes/", u"\\shapes\\"},
                                                    {"/templates/", u"\\templates\\"},
                                                    {"/dropzones/", u"\\dropzones\\"},
                                                    {"/buttons/", u"\\buttons\\"}};
    for (const auto& [sub, alias] : made) {
        const CString folder = U(program + sub);
        // MakeLower changes the string it is called on, so it works on a copy here; the next line
        // still needs the folder in its real case.
        expectFolders.SetAt(CString(folder).MakeLower(), alias);
        expectAliases.SetAt(alias, folder);
    }
    expectFolders.SetAt(U(media + "/").MakeLower(), u"\\proj\\0\\");
    expectAliases.SetAt(u"\\proj\\0\\", U(media + "/"));
    CMemFile expected;
    {
        CArchive out(&expected, CArchive::store);
        expectFolders.Serialize(out);
        expectAliases.Serialize(out);
        out.Close();
    }
    // The second buffer takes its size from the first, so the lengths have to agree before the
    // bytes are read and compared.
    ASSERT_EQ(expected.GetLength(), file.GetLength());
    std::vector<BYTE> a(static_cast<std::size_t>(file.GetLength()));
    std::vector<BYTE> b(a.size());
    file.SeekToBegin();
    expected.SeekToBegin();
    file.Read(a.data(), static_cast<UINT>(a.size()));
    expected.Read(b.data(), static_cast<UINT>(b.size()));
    EXPECT_EQ(a, b);
}

TEST_F(CAssetResolverTest, TokenRoundTripsThroughTheProjectFile)
{
    ASSERT_TRUE(MakePicture("-size 6x4 xc:blue", "PNG:" + Media("clip.png")));
    const CAssetToken token = TokenOf(Media("clip.png"));
    EXPECT_EQ(token.GetPath(), CString(u"\\proj\\0\\clip.png"));

    // The token comes from the first manager and is handed to the loaded one, so it resolves only
    // if the stored tables still tie number 0 to the media folder.
    auto loaded = Reload(root + "/project.bin");
    CString path;
    EXPECT_EQ(loaded->GetFilePath(token, path, 0), 0);
    EXPECT_EQ(path, U(Media("clip.png")));
    EXPECT_NE(loaded->GetAsset(token), nullptr);
}

TEST_F(CAssetResolverTest, FileMovedIntoZipStillResolves)
{
    ASSERT_TRUE(MakePicture("-size 6x4 xc:blue", "PNG:" + Media("clip.png")));
    // The token is made while the picture is still a loose file, so it names nothing about an
    // archive. The bytes are read now as well, because the file is deleted once they are packed.
    const CAssetToken token = TokenOf(Media("clip.png"));
    const std::string png = ReadText(Media("clip.png"));
    ASSERT_TRUE(WriteZip(Media("pack.zip"),
                         {{"readme.doc", "x"}, {"clip.png", png}, {"Other.PNG", png}, {"sub/deep.png", png},
                          {"list.srt", "1\n"}}));
    // With the loose file gone, the archive member is what is left to match the token. The archive
    // was never registered, so the resolver has to find it by searching the folder behind the
    // alias.
    fs::remove(Media("clip.png"));

    auto loaded = Reload(root + "/project.bin");
    CString file;
    CString member;
    EXPECT_EQ(loaded->WithResolver([&](CAssetResolver& r) { return r.Resolve(token, file, member, true); }), 0);
    EXPECT_EQ(file, U(Media("pack.zip")));
    EXPECT_EQ(member, CString(u"clip.png"));
    // The archive's other registrable members came along under the same alias.
    for (LPCTSTR sibling : {u"\\proj\\0\\Other.PNG", u"\\proj\\0\\sub\\deep.png", u"\\proj\\0\\list.srt"}) {
        // Search is off here, so success shows that the earlier call had already registered these
        // members. The member "sub/deep.png" appears in its token with a backslash.
        SCOPED_TRACE(CString(sibling).ToUtf8());
        EXPECT_EQ(loaded->WithResolver(
                      [&](CAssetResolver& r) { return r.Resolve(CAssetToken(sibling), file, member, false); }),
                  0);
    }
    // The document has no registrable type, so it was passed over when its archive was registered
    // and has no mapping.
    EXPECT_EQ(loaded->WithResolver(
                  [&](CAssetResolver& r) { return r.Resolve(CAssetToken(u"\\proj\\0\\readme.doc"), file, member, false); }),
              NO_FILE_MAPPING);
    // The member loads from memory and names itself after the archive.
    CAsset* asset = loaded->GetAsset(token);
    ASSERT_NE(asset, nullptr);
    CString name;
    asset->GetFileName(name);
    EXPECT_EQ(name, CString(u"pack.zip : clip.png"));
    // A text list inside an archive has a token but no asset kind.
    EXPECT_EQ(loaded->GetAsset(CAssetToken(u"\\proj\\0\\list.srt")), nullptr);
    // The same token resolved without error above; it is the choice of an asset kind that fails,
    // which is why the code is not a missing-file one.
    EXPECT_EQ(loaded->GetLastError(), ASSET_UNK_TYPE);

    // Kind 1 is where a member is extracted: the temp folder and a digest.
    CString extract;
    ASSERT_EQ(loaded->GetFilePath(token, extract, CAssetManager::PATH_EXTRACT), 0);
    EXPECT_EQ(extract.Find(U(root + "/.local/share/Mirolan/Thornquaile/temp/")), 0);
    EXPECT_EQ(extract.Right(4), CString(u".png"));
    // The name is 32 digest characters followed by the four of ".png", so the member's own name
    // does not appear in it.
    EXPECT_EQ(extract.GetLength(), U(root + "/.local/share/Mirolan/Thornquaile/temp/").GetLength() + 32 + 4);
}

TEST_F(CAssetResolverTest, SearchRules)
{
    ASSERT_TRUE(MakePicture("-size 2x2 xc:red", "PNG:" + Media("clips/a.png")));
    const std::string png = ReadText(Media("clips/a.png"));
    ASSERT_TRUE(WriteZip(Media("z.zip"), {{"inner/b.png", png}, {"Case.png", png}}));
    // Only the folder gets an alias here. Neither the picture nor the archive is registered, so
    // the rows below depend on searching.
    const CString alias = Alias(media);
    ASSERT_EQ(alias, CString(u"\\proj\\0\\"));
    struct Row {
        const char* name;
        LPCTSTR token;
        int code;
        std::string file;
        LPCTSTR member;
    };
    // The first row has no alias of its own for "\proj\0\clips\", so the resolver falls back to
    // "\proj\0\" and looks for clips/a.png below the media folder. The third row fails because the
    // archive holds "Case.png": member names are matched with case, although folders are keyed
    // without it.
    const Row rows[] = {
        {"sub-folder through the parent alias", u"\\proj\\0\\clips\\a.png", 0, Media("clips/a.png"), u""},
        {"member in a folder of an archive", u"\\proj\\0\\inner\\b.png", 0, Media("z.zip"), u"inner\\b.png"},
        {"member names match with case", u"\\proj\\0\\case.png", NO_SUCH_FILE, "", u""},
        {"no alias at any level", u"\\nowhere\\a.png", NO_SUCH_FILE, "", u""},
        {"no folder at all", u"\\a.png", NO_SUCH_FILE, "", u""},
        {"empty token", u"", EMPTY_PATH, "", u""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString file;
        CString member;
        EXPECT_EQ(Resolve(CAssetToken(row.token), file, member), row.code);
        // Failing rows carry blank placeholders, so the file and member are compared just for rows
        // that succeed.
        if (row.code == 0) {
            EXPECT_EQ(file, U(row.file));
            EXPECT_EQ(member, CString(row.member));
        }
    }
    CString file;
    CString member;
    // The missing file gives NO_FILE_MAPPING here and not NO_SUCH_FILE, because without a search
    // the disk is not consulted.
    EXPECT_EQ(Resolve(CAssetToken(u"\\proj\\0\\elsewhere.png"), file, member, false), NO_FILE_MAPPING);
}

// A project file saved by a copy of the program installed elsewhere: the
// program aliases stay this installation's folders, the file's are a second
// place to look and are written back as read; project aliases are the file's.
TEST_F(CAssetResolverTest, ProgramAliasesStayThisInstallations)
{
    // Capitals in the saving copy's folder: the folder table keys it lower-cased.
    const std::string first = root + "/First";
    const std::string second = root + "/second";
    const auto aliasSection = [](CAssetManager& from) {
        CMemFile file;
        CArchive ar(&file, CArchive::store);
        from.Serialize(ar);
        // The archive buffers what it writes, and it is still in scope when the file is read back
        // below. Without this Close the length and the bytes could fall short.
        ar.Close();
        file.SeekToBegin();
        std::vector<BYTE> bytes(static_cast<std::size_t>(file.GetLength()));
        file.Read(bytes.data(), static_cast<UINT>(bytes.size()));
        return bytes;
    };
    const auto load = [](CAssetManager& into, const std::vector<BYTE>& bytes) {
        CMemFile file;
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        into.Serialize(ar);
    };
    const auto folderOf = [](CAssetManager& of, LPCTSTR alias) {
        CString folder;
        of.WithResolver([&](CAssetResolver& r) { return r.LookupAlias(alias, folder); });
        return folder;
    };

    // Saved by the copy in first/, with a media folder of the project's own.
    CGlobal::Instance().SetProgramFolder(U(first));
    // The purge sets the program aliases afresh, so it must follow the change of program folder.
    // It also restarts the project numbers, which is why the media folder becomes 0 below.
    manager->Purge(true, true);
    ASSERT_TRUE(MakePicture("-size 2x2 xc:red", "PNG:" + Media("clip.png")));
    TokenOf(Media("clip.png"));
    const std::vector<BYTE> saved = aliasSection(*manager);

    // Opened by the copy in second/.
    CGlobal::Instance().SetProgramFolder(U(second));
    auto opened = std::make_unique<CAssetManager>();
    // The load has to come after the purge, which would otherwise discard the aliases just read.
    opened->Purge(true, true);
    load(*opened, saved);
    for (const char* sub : {"shapes", "templates", "dropzones", "buttons"}) {
        SCOPED_TRACE(sub);
        EXPECT_EQ(folderOf(*opened, U("\\" + std::string(sub) + "\\")), U(second + "/" + sub + "/"));
    }
    EXPECT_EQ(folderOf(*opened, u"\\proj\\0\\"), U(media + "/"));

    ASSERT_TRUE(MakePicture("-size 2x2 xc:red", "PNG:" + first + "/templates/both.png"));
    ASSERT_TRUE(MakePicture("-size 2x2 xc:red", "PNG:" + second + "/templates/both.png"));
    ASSERT_TRUE(MakePicture("-size 2x2 xc:red", "PNG:" + first + "/templates/theirs.png"));
    struct Row {
        const char* name;
        LPCTSTR token;
        int code;
        std::string file;
        std::string expected; // where a missing file is said to be looked for
    };
    // The second row shows two answers that differ: GetFilePath finds theirs.png in the first
    // copy's folder, while ExpectedPath names the second copy's folder, the place a user of this
    // installation would look.
    const Row rows[] = {
        {"in both copies: this one's", u"\\templates\\both.png", 0, second + "/templates/both.png",
         second + "/templates/both.png"},
        {"only in the other copy's folder: found there", u"\\templates\\theirs.png", 0,
         first + "/templates/theirs.png", second + "/templates/theirs.png"},
        {"in neither: named in this copy's folder", u"\\templates\\none.png", NO_SUCH_FILE, "",
         second + "/templates/none.png"},
        {"the project's own folder", u"\\proj\\0\\clip.png", 0, Media("clip.png"), Media("clip.png")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString path;
        EXPECT_EQ(opened->GetFilePath(CAssetToken(row.token), path, 0), row.code);
        if (row.code == 0) {
            EXPECT_EQ(path, U(row.file));
        }
        EXPECT_EQ(opened->ExpectedPath(CAssetToken(row.token)), U(row.expected));
    }

    // Written back, the section is the one read, for other copies to read.
    EXPECT_EQ(aliasSection(*opened), saved);

    // A project new here (the wizard's) is written with this copy's folders
    // alone, in both tables; so is one after New, which sets the aliases
    // afresh. Folders are compared without regard to case.
    const auto writesOnly = [&](CAssetManager& of, const std::string& folder, const std::string& notFolder) {
        const std::vector<BYTE> bytes = aliasSection(of);
        CMemFile file;
        file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
        CMapStringToString folderToAlias;
        CMapStringToString aliasToFolder;
        ReadTables(file, folderToAlias, aliasToFolder);
        CString stored;
        aliasToFolder.Lookup(u"\\templates\\", stored);
        CString alias;
        const bool keyed = folderToAlias.Lookup(U(folder + "/templates/").MakeLower(), alias);
        EXPECT_EQ(stored, U(folder + "/templates/"));
        EXPECT_TRUE(keyed && alias == CString(u"\\templates\\"));
        // Folder keys are lower-cased but stored folder values are not, so both sides are lowered
        // before the search. Otherwise a value under "/First/" would be missed when looking for
        // "/first/".
        const CString other = U(notFolder + "/").MakeLower();
        for (const CMapStringToString* table : {&folderToAlias, &aliasToFolder}) {
            POSITION pos = table->GetStartPosition();
            while (pos) {
                CString key;
                CString value;
                table->GetNextAssoc(pos, key, value);
                EXPECT_EQ(key.MakeLower().Find(other), -1) << key.ToUtf8();
                EXPECT_EQ(value.MakeLower().Find(other), -1) << value.ToUtf8();
            }
        }
    };
    {
        SCOPED_TRACE("a new project after the other copy's");
        opened->ForgetSavedProgramFolders();
        writesOnly(*opened, second, first);
    }
    {
        SCOPED_TRACE("the other copy's project written back");
        // Loading again brings the other copy's folders back after they were forgotten, so the
        // section once more matches the bytes that were read.
        load(*opened, saved);
        EXPECT_EQ(aliasSection(*opened), saved);
    }
    {
        SCOPED_TRACE("after New");
        // The global program folder is still second/, so the purge sets the aliases from there and
        // also drops the folders just loaded again.
        opened->Purge(true, false);
        writesOnly(*opened, second, first);
    }
}

TEST_F(CAssetResolverTest, AliasesRunOut)
{
    CString alias;
    const int code = manager->WithResolver([&](CAssetResolver& r) {
        // Each new folder takes one number, from 0 up to one below the limit, so the request after
        // the loop is the first with none left. An earlier failure ends the loop and returns its
        // own code.
        for (int n = 0; n < CAssetResolver::kMaxProjectAliases; ++n) {
            const int result = r.GetAlias(U(root + "/f" + std::to_string(n)), alias);
            if (result != 0)
                return result;
        }
        return r.GetAlias(U(root + "/one-too-many"), alias);
    });
    EXPECT_EQ(code, TOO_MANY_FOLDERS);
    // The variable still held the alias of the last folder that succeeded, so the failing call
    // must have cleared it.
    EXPECT_TRUE(alias.IsEmpty());
    // A known folder still answers its alias.
    EXPECT_EQ(manager->WithResolver([&](CAssetResolver& r) { return r.GetAlias(U(root + "/f7"), alias); }), 0);
    // Folder f7 was the eighth one asked for and so has number 7. A full table turns away new
    // folders but still answers for known ones.
    EXPECT_EQ(alias, CString(u"\\proj\\7\\"));
}

TEST_F(CAssetResolverTest, MakeTokenAndRebase)
{
    ASSERT_TRUE(MakePicture("-size 2x2 xc:red", "PNG:" + Media("a.png")));
    const std::string png = ReadText(Media("a.png"));
    ASSERT_TRUE(WriteZip(Media("docs.zip"), {{"notes.doc", "x"}}));
    ASSERT_TRUE(WriteZip(Media("two.zip"), {{"notes.doc", "x"}, {"first.png", png}, {"second.png", png}}));
    CAssetToken token;
    // The archive opens, but its one member has no registrable type, so it gets the same code as a
    // file of an unsupported kind.
    EXPECT_EQ(manager->MakeToken(U(Media("docs.zip")), token), FILE_WRONG_TYPE);
    EXPECT_TRUE(token.IsEmpty());
    EXPECT_EQ(manager->MakeToken(U(Media("two.zip")), token), 0);
    // An archive yields the token of its first registrable member: notes.doc is skipped and
    // first.png is taken.
    EXPECT_EQ(token.GetPath(), CString(u"\\proj\\0\\first.png"));
    EXPECT_EQ(manager->MakeToken(U(Media("x.exe")), token), FILE_WRONG_TYPE);
    EXPECT_TRUE(manager->TokenFromPath(U(Media("x.exe"))).IsEmpty());
    EXPECT_EQ(manager->MakeToken(U(Media("broken.zip")), token), BAD_ZIP_FILE);

    // A token that arrives under a foreign alias is re-expressed in this
    // manager's aliases, the file's folder taking the next free number.
    CString alias;
    // This uses up number 1. The media folder already holds 0 from the MakeToken calls, so the
    // rebased tokens below return to 0 and take no new number.
    manager->WithResolver([&](CAssetResolver& r) { return r.GetAlias(U(root + "/elsewhere"), alias); });
    std::vector<CAssetToken> tokens;
    ASSERT_EQ(manager->RegisterFile(U(Media("a.png")), u"\\proj\\9\\", tokens), 0);
    // The alias is given without outer separators and with a forward slash, and still ends up as
    // "\proj\9\" in the tokens. The last token belongs to the archive's last picture.
    ASSERT_EQ(manager->RegisterFile(U(Media("two.zip")), u"proj/9", tokens), 0);
    EXPECT_EQ(tokens.back().GetPath(), CString(u"\\proj\\9\\second.png"));
    CAssetToken rebased;
    ASSERT_EQ(manager->RebaseToken(CAssetToken(u"\\proj\\9\\a.png"), rebased), 0);
    EXPECT_EQ(rebased.GetPath(), CString(u"\\proj\\0\\a.png"));
    // Rebasing keeps the member that the token names. Making a new token from the archive's path
    // would give first.png instead.
    ASSERT_EQ(manager->RebaseToken(CAssetToken(u"\\proj\\9\\second.png"), rebased), 0);
    EXPECT_EQ(rebased.GetPath(), CString(u"\\proj\\0\\second.png"));
}

} // namespace
