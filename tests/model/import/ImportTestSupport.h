#pragma once
// A private folder for the importer and reader tests, with files written
// from text.

#include "platform/mfc/CString.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

/// A BMP of one pixel, for image entries: a picture file the imaging kit reads.
inline std::string TinyBmp()
{
    return std::string("BM\x3A\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0\x01\0\x18\0\0\0\0\0\x04\0\0\0"
                       "\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\xFF\0\0\0",
                       58);
}

class ImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tq-import-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

    std::string Path(const std::string& name) const { return m_folder + "/" + name; }
    /// Writes text (bytes as given) to name below the folder; its path.
    CString Write(const std::string& name, const std::string& text) const
    {
        std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
        std::ofstream(Path(name), std::ios::binary) << text;
        return CString::FromUtf8(Path(name));
    }
    const std::string& Folder() const { return m_folder; }

private:
    std::string m_folder;
};
