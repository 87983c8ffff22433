// The drag-source mix-in's payloads and the dropped-file reader.

#include "ControlsTestSupport.h"
#include "platform/mfc/CDWordArray.h"
#include "ui/controls/CDragSrc.h"

#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

class PlainObject : public CObject {};

class TestSource : public CDragSrc {
public:
    std::vector<CObject*> objects;
    std::vector<CString> files;
    std::vector<void*> pointers;
    int copied = 0;
    INT_PTR copiedCount = -1;

    BOOL GetDragObjects(CObList& list) override
    {
        for (CObject* o : objects)
            list.AddTail(o);
        return !objects.empty();
    }
    void OnDragObjectsCopied(CObList& list) override
    {
        ++copied;
        copiedCount = list.GetCount();
    }
    BOOL GetDragFiles(CStringList& list) override
    {
        for (const CString& f : files)
            list.AddTail(f);
        return !files.empty();
    }
    BOOL GetDragPointers(CPtrArray& array) override
    {
        for (void* p : pointers)
            array.Add(p);
        return !pointers.empty();
    }
};

std::vector<BYTE> Bytes(COleDataObject& data, CLIPFORMAT format)
{
    HGLOBAL block = data.GetGlobalData(format);
    if (!block)
        return {};
    const auto* begin = static_cast<const BYTE*>(GlobalLock(block));
    std::vector<BYTE> bytes(begin, begin + GlobalSize(block));
    GlobalFree(block);
    return bytes;
}

DWORD LE32(const std::vector<BYTE>& b, std::size_t at)
{
    return DWORD(b[at]) | DWORD(b[at + 1]) << 8 | DWORD(b[at + 2]) << 16 | DWORD(b[at + 3]) << 24;
}

TEST(DragSrcTest, NothingToCarryGivesNoSourceAndNoDrag)
{
    TestSource source;
    EXPECT_EQ(source.CreateDataSource(), nullptr);
    EXPECT_EQ(source.DoDragDrop(DROPEFFECT_COPY), DROPEFFECT_NONE);
    PlainObject plain;
    source.objects = {&plain};
    EXPECT_EQ(source.CreateDataSource(), nullptr);
    EXPECT_EQ(source.copied, 0);

    // Objects that cannot be written leave no object payload, but the files
    // and pointers beside them still travel.
    int anchor = 0;
    source.files = {CString(u"/a/b")};
    source.pointers = {&anchor};
    std::unique_ptr<COleDataSource> made(source.CreateDataSource());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(source.copied, 0);
    std::unique_ptr<QMimeData> mime(made->MakeMimeData());
    COleDataObject data;
    data.Attach(mime.get());
    EXPECT_FALSE(data.IsDataAvailable(CDragSrc::ObjectsFormat()));
    EXPECT_TRUE(data.IsDataAvailable(CF_HDROP));
    EXPECT_TRUE(data.IsDataAvailable(CDragSrc::PointersFormat()));
}

TEST(DragSrcTest, PayloadsCarryTheProcessIdAndTheFileBlockItsLength)
{
    TestSource source;
    CDWordArray kept;
    kept.Add(7);
    PlainObject plain;
    source.objects = {&plain, &kept};
    source.files = {CString(u"/a/b")};
    int anchor = 0;
    source.pointers = {&anchor, nullptr};
    COleDataSource* made = source.CreateDataSource();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(source.copied, 1);
    EXPECT_EQ(source.copiedCount, 1);  // the plain object was left out
    made->SetClipboard();
    delete made;

    COleDataObject data;
    ASSERT_TRUE(data.AttachClipboard());
    const std::vector<BYTE> drop = Bytes(data, CF_HDROP);
    ASSERT_EQ(drop.size(), 32u);
    EXPECT_EQ(LE32(drop, 0), 20u);
    EXPECT_EQ(LE32(drop, 16), 1u);
    EXPECT_EQ(drop[20], '/');

    const std::vector<BYTE> objects = Bytes(data, CDragSrc::ObjectsFormat());
    ASSERT_GE(objects.size(), 8u);
    EXPECT_EQ(LE32(objects, 0), DWORD(getpid()));
    EXPECT_EQ(LE32(objects, 4), 1u);

    const std::vector<BYTE> pointers = Bytes(data, CDragSrc::PointersFormat());
    ASSERT_EQ(pointers.size(), 8u + 2 * 8u);
    EXPECT_EQ(LE32(pointers, 0), DWORD(getpid()));
    EXPECT_EQ(LE32(pointers, 4), 2u);
    std::uint64_t first = 0;
    std::memcpy(&first, pointers.data() + 8, 8);
    EXPECT_EQ(first, std::uint64_t(reinterpret_cast<std::uintptr_t>(&anchor)));
}

TEST(DragSrcTest, DropFilesAreReadWholeAndInOrder)
{
    const CString longPath = CString(u"/") + CString(u'x', 5000);
    HDROP drop = MakeDropFiles({CString(u"/one"), longPath, CString(u"/two words/three")});
    CStringList files;
    files.AddTail(u"stale");
    ReadDropFiles(drop, files);
    GlobalFree(drop);
    ASSERT_EQ(files.GetCount(), 2);
    EXPECT_EQ(files.GetHead(), CString(u"/one"));
    EXPECT_EQ(files.GetTail(), CString(u"/two words/three"));

    // Another program's uri-list arrives the same way.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a b.vob")), QUrl::fromLocalFile(QStringLiteral("/tmp/c"))});
    COleDataObject data;
    data.Attach(&mime);
    EXPECT_TRUE(GetDropFiles(&data, files));
    ASSERT_EQ(files.GetCount(), 2);
    EXPECT_EQ(files.GetHead(), CString(u"/tmp/a b.vob"));

    QMimeData text;
    text.setText(QStringLiteral("no files"));
    COleDataObject plain;
    plain.Attach(&text);
    EXPECT_FALSE(GetDropFiles(&plain, files));
    EXPECT_TRUE(files.IsEmpty());
    EXPECT_FALSE(GetDropFiles(nullptr, files));
}

}  // namespace
