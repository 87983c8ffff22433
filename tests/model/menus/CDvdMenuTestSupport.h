#pragma once
// Fixtures of the menu tests: media files made in a private home folder and
// resolved through the program's asset manager, a bound document that counts
// its modified marks, and archive round trips at a chosen file version.

#include "tests/assets/AssetTestSupport.h"
#include "tests/model/ModelTestSupport.h"

#include "assets/core/CAssetManager.h"
#include "assets/loaders/CAssetAudio.h"
#include "assets/mpeg/CAssetMpeg.h"
#include "core/state/CGlobal.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFile.h"

#include <functional>

namespace menutest {

using assettest::U;

/// A document that counts how often it was marked modified.
class CountingDocument : public CGlobalDocument {
public:
    void SetModifiedFlag(BOOL modified) override { marks += modified ? 1 : 0; }
    CString GetPathName() const override { return CString(); }
    int marks = 0;
};

/// A bound project and document for the duration of a test.
class BoundDocument : public BoundProject {
public:
    BoundDocument() { CGlobal::Instance().SetDocument(this, &document); }
    CountingDocument document;
};

/// Sets the file version that document archives report: 1.0 or 0.0.
inline void SetFileVersion(bool current)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        if (current)
            CGlobal::Instance().SerializeFileHeader(ar);
        else
            ar << 0 << 0;
        ar.Close();
    }
    file.SeekToBegin();
    int document = 0;
    CArchive ar(&file, CArchive::load);
    ar.m_pDocument = reinterpret_cast<CDocument*>(&document);
    CGlobal::Instance().SerializeFileHeader(ar);
}

/// Stores and loads as a document's archive at the version last set.
inline Bytes StoreDocBytes(const std::function<void(CArchive&)>& write)
{
    static int document = 0;
    return StoreBytes([&](CArchive& ar) {
        ar.m_pDocument = reinterpret_cast<CDocument*>(&document);
        write(ar);
    });
}

inline void LoadDocBytes(const Bytes& bytes, const std::function<void(CArchive&)>& read)
{
    static int document = 0;
    LoadBytes(bytes, [&](CArchive& ar) {
        ar.m_pDocument = reinterpret_cast<CDocument*>(&document);
        read(ar);
    });
}

/// Media in a private home, resolved by the program's asset manager.
class MenuAssetTest : public assettest::AssetTest {
protected:
    void SetUp() override
    {
        AssetTest::SetUp();
        RegisterAudioAssetKind();
        RegisterMpegAssetKind();
        CAssetManager::Instance().Purge(true, true);
    }
    void TearDown() override
    {
        CAssetManager::Instance().Purge(true, true);
        AssetTest::TearDown();
    }
    CAssetToken Token(const std::string& name)
    {
        CAssetToken token;
        EXPECT_EQ(CAssetManager::Instance().MakeToken(U(Media(name)), token), 0) << name;
        return token;
    }
    /// A picture made by ImageMagick in the media folder, in format.
    CAssetToken Picture(const std::string& spec, const std::string& name, const std::string& format = "PNG32")
    {
        EXPECT_TRUE(assettest::MakePicture(spec, format + ":" + Media(name))) << name;
        return Token(name);
    }
};

} // namespace menutest
