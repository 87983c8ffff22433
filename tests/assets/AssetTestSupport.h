#pragma once
// Fixtures for the asset tests: a private home with a program folder (whose
// shapes/, buttons/, ... folders the program aliases name) and a media
// folder, pictures made with ImageMagick, zip archives written with the zip
// library, and a fresh asset manager per test.

#include "assets/core/CAssetManager.h"
#include "core/state/CGlobal.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFile.h"

#include <gtest/gtest.h>
#include <minizip/zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace assettest {

namespace fs = std::filesystem;

inline CString U(const std::string& s)
{
    return CString::FromUtf8(s);
}

inline void WriteText(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// A picture of ImageMagick's making: spec like "-size 8x6 xc:red",
/// output like "BMP3:/tmp/x.bmp".
inline bool MakePicture(const std::string& spec, const std::string& output)
{
    fs::create_directories(fs::path(output.substr(output.find(':') + 1)).parent_path());
    return std::system(("convert " + spec + " " + output + " 2>/dev/null").c_str()) == 0;
}

/// A zip archive with (name, bytes) entries in order.
inline bool WriteZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries)
{
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const auto& [name, data] : entries) {
        zip_fileinfo info{};
        ok = ok && zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                       Z_DEFAULT_COMPRESSION) == ZIP_OK;
        if (ok && !data.empty())
            ok = zipWriteInFileInZip(zip, data.data(), static_cast<unsigned>(data.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

/// The capability `cap` of the asset of the file `path` through `manager`,
/// expecting the file to load; null when it does not.
template <class Capability>
Capability* CapabilityOf(CAssetManager& manager, const std::string& path, DWORD cap)
{
    CAssetToken token;
    EXPECT_EQ(0, manager.MakeToken(U(path), token)) << path;
    CAsset* asset = manager.GetAsset(token);
    EXPECT_NE(nullptr, asset) << path << " code " << manager.GetLastError();
    return asset ? dynamic_cast<Capability*>(asset->GetInterface(cap)) : nullptr;
}

/// Points HOME at a fresh folder, gives CGlobal a program folder there and
/// builds a manager with the program aliases set.
class AssetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "tq-assets-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        SaveEnv("HOME");
        SaveEnv("XDG_DATA_HOME");
        SaveEnv("XDG_CONFIG_HOME");
        setenv("HOME", root.c_str(), 1);
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
        program = root + "/program";
        media = root + "/media";
        fs::create_directories(program);
        fs::create_directories(media);
        CGlobal::Instance().SetProgramFolder(U(program));
        manager = std::make_unique<CAssetManager>();
        manager->Purge(true, true);
    }
    void TearDown() override
    {
        manager.reset();
        for (const auto& [name, value] : saved) {
            if (value.second)
                setenv(name.c_str(), value.first.c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    std::string Media(const std::string& name) const { return media + "/" + name; }

    /// The token of a file through the manager (asserting success).
    CAssetToken TokenOf(const std::string& path)
    {
        CAssetToken token;
        EXPECT_EQ(manager->MakeToken(U(path), token), 0) << path;
        return token;
    }

    /// Writes the file header and the alias section to a file and reads it into a fresh manager.
    std::unique_ptr<CAssetManager> Reload(const std::string& file)
    {
        {
            CFile out(U(file), CFile::modeCreate | CFile::modeWrite);
            CArchive ar(&out, CArchive::store);
            CGlobal::Instance().SerializeFileHeader(ar);
            manager->Serialize(ar);
            ar.Close();
        }
        auto fresh = std::make_unique<CAssetManager>();
        fresh->Purge(true, true);
        CFile in(U(file), CFile::modeRead);
        CArchive ar(&in, CArchive::load);
        CGlobal::Instance().SerializeFileHeader(ar);
        fresh->Serialize(ar);
        return fresh;
    }

    std::string root;
    std::string program;
    std::string media;
    std::unique_ptr<CAssetManager> manager;

private:
    void SaveEnv(const char* name)
    {
        const char* value = std::getenv(name);
        saved.push_back({name, {value ? value : "", value != nullptr}});
    }
    std::vector<std::pair<std::string, std::pair<std::string, bool>>> saved;
};

} // namespace assettest
