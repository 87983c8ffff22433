// Clipboard formats, the clipboard, CF_HDROP and drag and drop.

#include "tests/platform/win/WinTestWindow.h"

#include "platform/mfc/CStringQt.h"
#include "platform/win/CModalResponder.h"
#include "platform/win/WinClipboard.h"

#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(WinTransferTest, FormatIdsAreStableAndMapToOurMimeTypes)
{
    const UINT a = RegisterClipboardFormat(u"Thornquaile Menu Item");
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormat(u"Thornquaile Menu Item"), a);
    EXPECT_NE(RegisterClipboardFormat(u"Thornquaile Asset"), a);
    EXPECT_EQ(RegisterClipboardFormat(u""), 0u);
    EXPECT_EQ(ClipboardFormatMime(a), CString(u"application/x-tq.Thornquaile%20Menu%20Item"));
    EXPECT_EQ(ClipboardFormatMime(CF_HDROP), CString(u"text/uri-list"));
    EXPECT_EQ(ClipboardFormatMime(CF_UNICODETEXT), CString(u"text/plain"));
}

TEST(WinTransferTest, DropFilesAndUriListRoundTrip)
{
    const std::vector<CString> paths{u"/home/u/a b.mpg", u"/tmp/\u00e9t\u00e9.png"};
    COleDataSource source;
    source.CacheGlobalData(CF_HDROP, MakeDropFiles(paths));
    std::unique_ptr<QMimeData> mime(source.MakeMimeData());
    ASSERT_EQ(mime->urls().size(), 2);
    EXPECT_EQ(mime->urls()[0], QUrl::fromLocalFile(QStringLiteral("/home/u/a b.mpg")));
    COleDataObject data;
    data.Attach(mime.get());
    ASSERT_TRUE(data.IsDataAvailable(CF_HDROP));
    HDROP drop = data.GetGlobalData(CF_HDROP);
    ASSERT_EQ(DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0), 2u);
    TCHAR buffer[64];
    EXPECT_EQ(DragQueryFile(drop, 1, buffer, 64), 12u);
    EXPECT_EQ(CString(buffer), paths[1]);
    // Too small: nothing copied, the length needed answered; never a cut path.
    buffer[0] = u'x';
    EXPECT_EQ(DragQueryFile(drop, 0, buffer, 15), 15u);
    EXPECT_EQ(buffer[0], u'\0');
    EXPECT_EQ(DragQueryFile(drop, 0, buffer, 16), 15u);
    EXPECT_EQ(CString(buffer), paths[0]);
    EXPECT_EQ(DragQueryFile(drop, 2, buffer, 64), 0u);
    DragFinish(drop);
}

TEST(WinTransferTest, DamagedDropBlocksReadAsFarAsTheyAreWhole)
{
    struct Row {
        const char* name;
        std::vector<BYTE> bytes;
        UINT count;
    };
    std::vector<BYTE> good(20, 0);
    good[0] = 20;
    good[16] = 1;
    for (char16_t c : std::u16string(u"/a"))
        good.insert(good.end(), {BYTE(c), 0});
    good.insert(good.end(), {0, 0});
    std::vector<BYTE> cut = good;
    cut.resize(cut.size() - 2);
    std::vector<BYTE> badOffset = good;
    badOffset[0] = 0xFF;
    const Row rows[] = {
        {"whole", good, 1},
        {"shorter than the header", std::vector<BYTE>(10, 0), 0},
        {"name without its end", cut, 0},
        {"list offset beyond the block", badOffset, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HGLOBAL block = GlobalAlloc(GHND, row.bytes.size());
        std::memcpy(GlobalLock(block), row.bytes.data(), row.bytes.size());
        EXPECT_EQ(DragQueryFile(block, 0xFFFFFFFF, nullptr, 0), row.count);
        GlobalFree(block);
    }
}

TEST(WinTransferTest, ClipboardCarriesRegisteredFormatsAndText)
{
    const UINT format = RegisterClipboardFormat(u"Thornquaile Clip");
    CSharedFile file;
    file.Write("\x01\x02\x03", 3);
    COleDataSource* source = new COleDataSource;
    source->CacheGlobalData(CLIPFORMAT(format), file.Detach());
    HGLOBAL text = GlobalAlloc(GHND, 8);
    std::memcpy(GlobalLock(text), u"hey", 8);
    source->CacheGlobalData(CF_UNICODETEXT, text);
    source->SetClipboard();
    delete source;
    COleDataObject data;
    ASSERT_TRUE(data.AttachClipboard());
    std::vector<CLIPFORMAT> formats;
    data.BeginEnumFormats();
    CLIPFORMAT next = 0;
    while (data.GetNextFormat(&next))
        formats.push_back(next);
    EXPECT_NE(std::find(formats.begin(), formats.end(), CLIPFORMAT(format)), formats.end());
    HGLOBAL copy = data.GetGlobalData(CLIPFORMAT(format));
    ASSERT_EQ(GlobalSize(copy), 3u);
    CSharedFile read;
    read.SetHandle(copy);
    BYTE bytes[3] = {};
    EXPECT_EQ(read.Read(bytes, 3), 3u);
    EXPECT_EQ(bytes[2], 3);
    GlobalFree(copy);
    HGLOBAL back = data.GetGlobalData(CF_UNICODETEXT);
    EXPECT_EQ(CString(static_cast<LPCTSTR>(GlobalLock(back))), CString(u"hey"));
    GlobalFree(back);
}

class RecordingTarget : public COleDropTarget {
public:
    std::vector<std::pair<std::string, CPoint>> calls;
    CString dropped;
    DWORD OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint p) override
    {
        calls.emplace_back("enter", p);
        return DROPEFFECT_COPY;
    }
    DWORD OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint p) override
    {
        calls.emplace_back("over", p);
        return DROPEFFECT_COPY;
    }
    BOOL OnDrop(CWnd*, COleDataObject* data, DWORD, CPoint p) override
    {
        calls.emplace_back("drop", p);
        HDROP drop = data->GetGlobalData(CF_HDROP);
        TCHAR path[64];
        if (DragQueryFile(drop, 0, path, 64) < 64)
            dropped = path;
        DragFinish(drop);
        return TRUE;
    }
};

TEST(WinTransferTest, ScriptedDragRunsEnterOverAndDropWithClientPoints)
{
    CModalResponder::Get().SetTestMode(true);
    CWnd top, pane;
    ASSERT_TRUE(top.CreateEx(0, nullptr, u"top", WS_POPUP | WS_VISIBLE, RECT{200, 100, 400, 300}, nullptr, 0));
    ASSERT_TRUE(pane.CreateEx(0, nullptr, u"pane", WS_CHILD | WS_VISIBLE, RECT{10, 20, 110, 120}, &top, 5));
    RecordingTarget target;
    ASSERT_TRUE(target.Register(&pane));
    CModalResponder::Get().LoadDrop(pane.m_hWnd, POINT{200 + 10 + 7, 100 + 20 + 9});
    COleDataSource source;
    source.CacheGlobalData(CF_HDROP, MakeDropFiles({u"/tmp/clip.mpg"}));
    EXPECT_EQ(source.DoDragDrop(DROPEFFECT_COPY), DROPEFFECT_COPY);
    ASSERT_EQ(target.calls.size(), 3u);
    EXPECT_EQ(target.calls[0].first, "enter");
    EXPECT_EQ(target.calls[1].first, "over");
    EXPECT_EQ(target.calls[2].first, "drop");
    EXPECT_EQ(target.calls[2].second, CPoint(7, 9));
    EXPECT_EQ(target.dropped, CString(u"/tmp/clip.mpg"));
    EXPECT_EQ(CModalResponder::Get().Pending(), 0u);
}

}  // namespace
