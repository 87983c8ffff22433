// Drop-target windows, the drop-handler factory and the private payload
// readers.

#include "ControlsTestSupport.h"
#include "model/menus/CMenuItemDropSite.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CDWordArray.h"
#include "platform/win/CModalResponder.h"
#include "ui/controls/CWndDrop.h"

#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// A serialisable object that counts its lives, so tests see leaks.
class Counted : public CObject {
    DECLARE_SERIAL(Counted)
public:
    static inline int alive = 0;
    int value = 0;
    Counted() { ++alive; }
    ~Counted() override { --alive; }
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << value;
        else
            ar >> value;
    }
};
IMPLEMENT_SERIAL(Counted, CObject, 1)

class Other : public CObject {
    DECLARE_SERIAL(Other)
public:
    static inline int made = 0;
    Other() { ++made; }
    void Serialize(CArchive&) override {}
};
IMPLEMENT_SERIAL(Other, CObject, 1)

// What a drop delivered, for the handler below.
struct Delivered {
    std::vector<CString> paths;
    CWnd* window = nullptr;
    int drops = 0;
};

class FileHandler : public CDropHandler {
public:
    FileHandler(Delivered* out, DWORD kinds, CStringList& files) : m_out(out), m_kinds(kinds)
    {
        for (POSITION p = files.GetHeadPosition(); p;)
            m_paths.push_back(files.GetNext(p));
    }
    BOOL Accepts(DWORD kinds) override { return (kinds & m_kinds) != 0; }
    BOOL DropOnImageControl(CWnd* window) override
    {
        m_out->paths = m_paths;
        m_out->window = window;
        ++m_out->drops;
        return TRUE;
    }

private:
    Delivered* m_out;
    DWORD m_kinds;
    std::vector<CString> m_paths;
};

// Registers a creator that makes a file handler for dropped files, taking
// the given kinds; removes it again at the end of the test.
class Registered {
public:
    Registered(Delivered* out, DWORD kinds)
    {
        CDropHandlerFactory::SetCreator([out, kinds](COleDataObject* data) -> CDropHandler* {
            CStringList files;
            if (!GetDropFiles(data, files) || files.IsEmpty())
                return nullptr;
            return new FileHandler(out, kinds, files);
        });
    }
    ~Registered() { CDropHandlerFactory::SetCreator(nullptr); }
    Registered(const Registered&) = delete;
    Registered& operator=(const Registered&) = delete;
};

class ImageWnd : public CWndDropGeneric {
public:
    DWORD kinds = 512;
    BOOL enabled = TRUE;
    void OnDropItem(CObject*) override {}
    BOOL IsDropEnabled() override { return enabled; }
    DWORD GetDropKinds() override { return kinds; }
    BOOL Make(CWnd* parent)
    {
        return CreateEx(0, nullptr, u"image", WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 110}, parent, 3);
    }
};

class FileSource : public CDragSrc {
public:
    std::vector<CString> files;
    BOOL GetDragObjects(CObList&) override { return FALSE; }
    void OnDragObjectsCopied(CObList&) override {}
    BOOL GetDragFiles(CStringList& list) override
    {
        for (const CString& f : files)
            list.AddTail(f);
        return TRUE;
    }
    BOOL GetDragPointers(CPtrArray&) override { return FALSE; }
};

POINT ScreenPoint(CWnd& wnd, int x, int y)
{
    POINT p{x, y};
    wnd.ClientToScreen(&p);
    return p;
}

TEST(DropTest, DroppedRowsReachTheImageControlInOrder)
{
    TestParent parent;
    ASSERT_TRUE(parent.Make());
    ImageWnd image;
    ASSERT_TRUE(image.Make(&parent));
    EXPECT_TRUE(image.IsDropTargetRegistered());
    Delivered delivered;
    Registered creator(&delivered, 512);
    FileSource source;
    source.files = {CString(u"/media/b.mpg"), CString(u"/media/a b.png"), CString(u"/x/1.wav")};
    CModalResponder::Get().LoadDrop(image.m_hWnd, ScreenPoint(image, 20, 20));
    EXPECT_EQ(source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE), DROPEFFECT_COPY);
    EXPECT_EQ(delivered.drops, 1);
    EXPECT_EQ(delivered.window, &image);
    EXPECT_EQ(delivered.paths, source.files);
}

TEST(DropTest, UnknownPayloadsAndRefusingHandlersGiveNoEffect)
{
    TestParent parent;
    ASSERT_TRUE(parent.Make());
    ImageWnd image;
    ASSERT_TRUE(image.Make(&parent));
    FileSource source;
    source.files = {CString(u"/a.png")};
    Delivered delivered;
    {
        SCOPED_TRACE("no creator registered");
        CModalResponder::Get().LoadDrop(image.m_hWnd, ScreenPoint(image, 5, 5));
        EXPECT_EQ(source.DoDragDrop(DROPEFFECT_COPY), DROPEFFECT_NONE);
    }
    Registered creator(&delivered, 8);  // a timeline kind only
    {
        SCOPED_TRACE("the handler refuses the window's kinds");
        CModalResponder::Get().LoadDrop(image.m_hWnd, ScreenPoint(image, 5, 5));
        EXPECT_EQ(source.DoDragDrop(DROPEFFECT_COPY), DROPEFFECT_NONE);
    }
    {
        SCOPED_TRACE("drops disabled after an accepted drag");
        image.kinds = 8;
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/a.png"))});
        COleDataObject data;
        data.Attach(&mime);
        EXPECT_EQ(image.OnDragEnter(&data, 0, CPoint(1, 1)), DROPEFFECT_COPY);
        image.enabled = FALSE;
        EXPECT_EQ(image.OnDragEnter(&data, 0, CPoint(1, 1)), DROPEFFECT_NONE);
        EXPECT_EQ(image.OnDragOver(&data, 0, CPoint(2, 2)), DROPEFFECT_NONE);
        EXPECT_FALSE(image.OnDrop(&data, DROPEFFECT_COPY, CPoint(2, 2)));
    }
    EXPECT_EQ(delivered.drops, 0);
}

TEST(DropTest, NearLastDragPoint)
{
    class Plain : public CWndDrop {};
    Plain wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"plain", WS_POPUP | WS_VISIBLE, RECT{0, 0, 50, 50}, nullptr, 0));
    EXPECT_FALSE(wnd.IsNearLastDragPoint(0, 0));
    EXPECT_EQ(wnd.OnDragEnter(nullptr, 0, CPoint(10, 10)), DROPEFFECT_NONE);
    EXPECT_TRUE(wnd.IsNearLastDragPoint(13, 10));
    EXPECT_TRUE(wnd.IsNearLastDragPoint(7, 13));
    EXPECT_FALSE(wnd.IsNearLastDragPoint(14, 10));
    EXPECT_FALSE(wnd.IsNearLastDragPoint(10, 6));
    wnd.OnDragLeave();
    EXPECT_FALSE(wnd.IsNearLastDragPoint(10, 10));
    EXPECT_FALSE(wnd.IsNearLastDragPoint(-1, -1));
    wnd.OnDragOver(nullptr, 0, CPoint(0, 0));
    EXPECT_TRUE(wnd.IsNearLastDragPoint(0, 0));
    EXPECT_FALSE(wnd.OnDrop(nullptr, DROPEFFECT_COPY, CPoint(0, 0)));
    EXPECT_FALSE(wnd.IsNearLastDragPoint(0, 0));
}

TEST(DropTest, DestroyedMidDragLeavesNoRegistration)
{
    TestParent parent;
    ASSERT_TRUE(parent.Make());
    Delivered delivered;
    Registered creator(&delivered, 512);
    HWND handle = nullptr;
    {
        ImageWnd image;
        ASSERT_TRUE(image.Make(&parent));
        handle = image.m_hWnd;
        ASSERT_NE(COleDropTarget::ForWindow(handle), nullptr);
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/a.png"))});
        COleDataObject data;
        data.Attach(&mime);
        EXPECT_EQ(image.OnDragEnter(&data, 0, CPoint(1, 1)), DROPEFFECT_COPY);
    }  // the window dies with a handler chain and a registration
    EXPECT_EQ(COleDropTarget::ForWindow(handle), nullptr);

    // A window that asked for no drop target registers none.
    class NoDrops : public ImageWnd {
    public:
        NoDrops() { m_useDropTarget = 0; }
    } quiet;
    ASSERT_TRUE(quiet.Make(&parent));
    EXPECT_FALSE(quiet.IsDropTargetRegistered());
    EXPECT_EQ(COleDropTarget::ForWindow(quiet.m_hWnd), nullptr);
    quiet.DestroyWindow();
    EXPECT_EQ(delivered.drops, 0);
}

TEST(DropTest, FactoryWithoutDataOrCreatorMakesNoHandler)
{
    CDropHandlerFactory factory;
    EXPECT_EQ(factory.CreateHandler(nullptr), nullptr);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/a.png"))});
    COleDataObject data;
    data.Attach(&mime);
    EXPECT_EQ(factory.CreateHandler(&data), nullptr);
    CDropHandler base;
    EXPECT_FALSE(base.Accepts(0xFFFFFFFF));
    EXPECT_TRUE(base.DropOnImageControl(nullptr));
    EXPECT_EQ(base.m_dropX, -1);
    EXPECT_EQ(base.m_dropY, -1);
}

// Payload blocks built by hand.

void PutLE(std::vector<BYTE>& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(BYTE(value >> (8 * i)));
}

std::vector<BYTE> ObjectsBlock(std::uint32_t pid, std::int32_t count, const std::vector<CObject*>& objects)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << pid << count;
        for (CObject* o : objects)
            ar.WriteObject(o);
        ar.Close();
    }
    std::vector<BYTE> bytes(std::size_t(file.GetLength()));
    file.SeekToBegin();
    file.Read(bytes.data(), UINT(bytes.size()));
    return bytes;
}

TEST(DropTest, ObjectPayloadsReadOnlyWhenWholeOwnAndAccepted)
{
    Counted a;
    a.value = 5;
    Counted b;
    b.value = 6;
    Other other;
    const auto pid = std::uint32_t(getpid());
    const CRuntimeClass* accepted[] = {RUNTIME_CLASS(Counted)};
    const int before = Counted::alive;
    const int otherMade = Other::made;

    CObList list;
    const std::vector<BYTE> good = ObjectsBlock(pid, 2, {&a, &b});
    ASSERT_TRUE(ReadCObjectsBlock(good.data(), good.size(), list, accepted, 1));
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(static_cast<Counted*>(list.GetHead())->value, 5);
    EXPECT_EQ(static_cast<Counted*>(list.GetTail())->value, 6);
    while (!list.IsEmpty())
        delete list.RemoveHead();

    std::vector<BYTE> truncated = good;
    truncated.resize(truncated.size() - 2);
    std::vector<BYTE> trailing = good;
    trailing.push_back(0);
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
    };
    const std::vector<Case> bad = {
        {"another process", ObjectsBlock(pid + 1, 2, {&a, &b})},
        {"truncated", truncated},
        {"over-counted", ObjectsBlock(pid, 3, {&a, &b})},
        {"count past the block", ObjectsBlock(pid, 0x7FFFFFFF, {&a})},
        {"negative count", ObjectsBlock(pid, -1, {&a})},
        {"trailing bytes", trailing},
        {"class not accepted", ObjectsBlock(pid, 2, {&a, &other})},
        {"header only", {BYTE(pid), BYTE(pid >> 8), BYTE(pid >> 16)}},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.name);
        list.AddTail(&a);  // the reader empties the list first
        EXPECT_FALSE(ReadCObjectsBlock(c.bytes.data(), c.bytes.size(), list, accepted, 1));
        EXPECT_TRUE(list.IsEmpty());
        EXPECT_EQ(Counted::alive, before);
    }
    EXPECT_EQ(Other::made, otherMade);  // refused before it was made
}

TEST(DropTest, PointerPayloadsOfThisProcessOnly)
{
    int anchor = 0;
    const auto pid = std::uint32_t(getpid());
    std::vector<BYTE> good;
    PutLE(good, pid, 4);
    PutLE(good, 2, 4);
    PutLE(good, reinterpret_cast<std::uintptr_t>(&anchor), 8);
    PutLE(good, 0, 8);
    CPtrArray pointers;
    ASSERT_TRUE(ReadGenericPtrBlock(good.data(), good.size(), pointers));
    ASSERT_EQ(pointers.GetSize(), 2);
    EXPECT_EQ(pointers[0], &anchor);
    EXPECT_EQ(pointers[1], nullptr);

    std::vector<BYTE> foreign = good;
    foreign[0] ^= 1;
    std::vector<BYTE> overCounted = good;
    overCounted[4] = 3;
    std::vector<BYTE> trailing = good;
    trailing.push_back(0);
    for (const auto& bytes : {foreign, overCounted, trailing}) {
        EXPECT_FALSE(ReadGenericPtrBlock(bytes.data(), bytes.size(), pointers));
        EXPECT_EQ(pointers.GetSize(), 0);
    }
}

TEST(DropTest, ReadersTakeTheDragSourcesFormats)
{
    class Source : public FileSource {
    public:
        CObject* object = nullptr;
        void* pointer = nullptr;
        BOOL GetDragObjects(CObList& list) override
        {
            list.AddTail(object);
            return TRUE;
        }
        BOOL GetDragPointers(CPtrArray& array) override
        {
            array.Add(pointer);
            return TRUE;
        }
    } source;
    Counted counted;
    counted.value = 9;
    int anchor = 0;
    source.object = &counted;
    source.pointer = &anchor;
    std::unique_ptr<COleDataSource> made(source.CreateDataSource());
    ASSERT_NE(made, nullptr);
    std::unique_ptr<QMimeData> mime(made->MakeMimeData());
    COleDataObject data;
    data.Attach(mime.get());
    CObList objects;
    const CRuntimeClass* accepted[] = {RUNTIME_CLASS(Other), RUNTIME_CLASS(Counted)};
    ASSERT_TRUE(GetCObjectsData(&data, objects, accepted, 2));
    ASSERT_EQ(objects.GetCount(), 1);
    EXPECT_EQ(static_cast<Counted*>(objects.GetHead())->value, 9);
    delete objects.RemoveHead();
    CPtrArray pointers;
    ASSERT_TRUE(GetGenericPtrData(&data, pointers));
    ASSERT_EQ(pointers.GetSize(), 1);
    EXPECT_EQ(pointers[0], &anchor);
    EXPECT_FALSE(GetCObjectsData(nullptr, objects, accepted, 2));
    EXPECT_FALSE(GetGenericPtrData(nullptr, pointers));

    // A file manager's uri-list, with spaces and escapes.
    QMimeData files;
    files.setData(QStringLiteral("text/uri-list"),
                  QByteArray("file:///home/u/My%20Videos/a%C3%A9.mpg\r\n"
                             "http://example.org/x.mpg\r\n"
                             "file:///tmp/b%25c.wav\r\n"));
    COleDataObject dropped;
    dropped.Attach(&files);
    CStringList paths;
    ASSERT_TRUE(GetDropFiles(&dropped, paths));
    ASSERT_EQ(paths.GetCount(), 2);
    EXPECT_EQ(paths.GetHead(), CString(u"/home/u/My Videos/a\u00e9.mpg"));
    EXPECT_EQ(paths.GetTail(), CString(u"/tmp/b%c.wav"));
}

}  // namespace
