// The report list: edit commands and their update handlers, drags that
// move or copy, paste of files, the empty text and column sizing.

#include "ControlsTestSupport.h"
#include "platform/win/CModalResponder.h"
#include "ui/controls/CCtrlReportList.h"

#include <QMimeData>

#include <gtest/gtest.h>

#include <unistd.h>

#include <vector>

namespace {

// Stands in for a derived list: it supplies file names to the base class and records what the base
// class asks of it, namely deletions, pasted files and column sizing.
class FileList : public CCtrlReportList {
public:
    int deletes = 0;
    std::vector<CString> pasted;
    std::vector<WPARAM> sizedColumns;
    // Indexed by row; a row beyond the end has no file name.
    std::vector<CString> names;
    // When set, the request for the header window is answered with 0, so the list appears to have
    // none.
    bool headerless = false;

    void DeleteSelectedItems() override { ++deletes; }
    void OnPasteFiles(CStringList& files) override
    {
        for (POSITION p = files.GetHeadPosition(); p;)
            pasted.push_back(files.GetNext(p));
    }
    BOOL GetItemFileName(int row, LPTSTR buffer, int size) override
    {
        if (row < 0 || std::size_t(row) >= names.size())
            return FALSE;
        const CString& name = names[std::size_t(row)];
        // Writes what fits, as a careless derived list would.
        const int n = std::min(name.GetLength(), size);
        std::copy(name.GetString(), name.GetString() + n, buffer);
        // A name of size or more characters leaves the buffer without a terminator. The copy test
        // uses this to check that such a row is dropped.
        if (n < size)
            buffer[n] = 0;
        return TRUE;
    }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The column is noted before the message is passed on, so the vector keeps the order in
        // which the widths were requested.
        if (message == LVM_SETCOLUMNWIDTH)
            sizedColumns.push_back(wParam);
        if (message == LVM_GETHEADER && headerless)
            return 0;
        return CCtrlReportList::WindowProc(message, wParam, lParam);
    }
};

class EnableUI : public CCmdUI {
public:
    // Stays at -1 if no update handler calls Enable, which keeps "not handled" apart from
    // "disabled".
    int enabled = -1;
    void Enable(BOOL on) override { enabled = on ? 1 : 0; }
};

// Gives the same answer wherever the drag is, so the test alone decides which effect the drag ends
// with.
class AnswerTarget : public COleDropTarget {
public:
    DWORD effect = DROPEFFECT_COPY;
    DWORD OnDragEnter(CWnd*, COleDataObject*, DWORD, CPoint) override { return effect; }
    DWORD OnDragOver(CWnd*, COleDataObject*, DWORD, CPoint) override { return effect; }
    BOOL OnDrop(CWnd*, COleDataObject*, DWORD, CPoint) override { return TRUE; }
};

struct ReportFixture : ::testing::Test {
    TestParent parent;
    FileList list;
    void SetUp() override
    {
        ASSERT_TRUE(parent.Make());
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, RECT{0, 0, 300, 200}, &parent, 21));
        list.InsertColumn(0, u"Name", LVCFMT_LEFT, 100);
        list.InsertColumn(1, u"Size", LVCFMT_LEFT, 60);
        EXPECT_EQ(list.AppendItem(u"a"), 0);
        EXPECT_EQ(list.AppendItem(u"b"), 1);
    }
    int Update(UINT id)
    {
        EnableUI ui;
        ui.m_nID = id;
        // FALSE keeps DoUpdate from disabling a command that has no handler, so such a command
        // would leave the -1 in place.
        ui.DoUpdate(&list, FALSE);
        return ui.enabled;
    }
    void Command(UINT id) { list.SendMessage(WM_COMMAND, id, 0); }
    // Sends the notification to the parent, as the control does when the user starts dragging, and
    // relies on it being reflected to the list.
    void BeginDrag()
    {
        NMLISTVIEW info;
        info.hdr.hwndFrom = list.m_hWnd;
        info.hdr.idFrom = 21;
        info.hdr.code = LVN_BEGINDRAG;
        info.iItem = 0;
        parent.SendMessage(WM_NOTIFY, 21, reinterpret_cast<LPARAM>(&info));
    }
    static void PutText()
    {
        auto* source = new COleDataSource;
        // Three UTF-16 characters and the terminator take 8 bytes.
        HGLOBAL text = GlobalAlloc(GHND, 8);
        std::memcpy(GlobalLock(text), u"hey", 8);
        source->CacheGlobalData(CF_UNICODETEXT, text);
        source->SetClipboard();
        delete source;
    }
};

TEST_F(ReportFixture, CopyOnlyMaskKeepsCutEnabledButInert)
{
    list.m_allowedEdits = CCtrlReportList::EDIT_COPY;
    // Without a selection Cut is disabled. Once a row is selected it is enabled although the mask
    // allows only copying; the mask takes effect when the command runs, and nothing is deleted.
    EXPECT_EQ(Update(CCtrlReportList::ID_EDIT_CUT), 0);
    list.SelectItem(1);
    EXPECT_EQ(Update(CCtrlReportList::ID_EDIT_CUT), 1);
    EXPECT_EQ(Update(CCtrlReportList::ID_EDIT_COPY), 1);
    EXPECT_EQ(Update(CCtrlReportList::ID_EDIT_PASTE), 0);
    EXPECT_EQ(Update(CCtrlReportList::ID_EDIT_SELECT_ALL), 0);
    Command(CCtrlReportList::ID_EDIT_CUT);
    EXPECT_EQ(list.deletes, 0);
    // Select All is refused by the mask too, so only row 1 stays selected.
    Command(CCtrlReportList::ID_EDIT_SELECT_ALL);
    EXPECT_EQ(list.GetSelectedCount(), 1u);
    // With the four lowest bits set, the commands refused above now take effect.
    list.m_allowedEdits = 15;
    Command(CCtrlReportList::ID_EDIT_SELECT_ALL);
    EXPECT_EQ(list.GetSelectedCount(), 2u);
    Command(CCtrlReportList::ID_EDIT_CUT);
    EXPECT_EQ(list.deletes, 1);
}

TEST_F(ReportFixture, CopyPutsTheSelectedFilesOnTheClipboardAndPasteReadsThem)
{
    list.names = {CString(u"/abc"), CString(u"/") + CString(u'y', 5000)};
    list.SelectItem(0);
    list.SelectItem(1);  // too long for the buffer: left out
    Command(CCtrlReportList::ID_EDIT_COPY);
    COleDataObject data;
    ASSERT_TRUE(data.AttachClipboard());
    HGLOBAL drop = data.GetGlobalData(CF_HDROP);
    ASSERT_NE(drop, nullptr);
    // The 20-byte DROPFILES header is followed by "/abc", its terminator and the closing one: 6
    // characters of 2 bytes, 32 in all. The long name would have made the block larger.
    EXPECT_EQ(GlobalSize(drop), 32u);
    GlobalFree(drop);
    EXPECT_EQ(Update(CCtrlReportList::ID_EDIT_PASTE), 1);
    Command(CCtrlReportList::ID_EDIT_PASTE);
    ASSERT_EQ(list.pasted.size(), 1u);
    EXPECT_EQ(list.pasted[0], CString(u"/abc"));

    list.pasted.clear();
    // Text replaces the files on the clipboard, so Paste is disabled, and sending the command
    // anyway pastes nothing.
    PutText();
    EXPECT_EQ(Update(CCtrlReportList::ID_EDIT_PASTE), 0);
    Command(CCtrlReportList::ID_EDIT_PASTE);
    EXPECT_TRUE(list.pasted.empty());
}

TEST_F(ReportFixture, PrivateFormatsStartWithOurProcessId)
{
    list.m_providesPointers = TRUE;
    list.SetItemData(0, DWORD_PTR(0x1234));
    list.SelectItem(0);
    Command(CCtrlReportList::ID_EDIT_COPY);
    COleDataObject data;
    ASSERT_TRUE(data.AttachClipboard());
    HGLOBAL block = data.GetGlobalData(CDragSrc::PointersFormat());
    ASSERT_NE(block, nullptr);
    const auto* bytes = static_cast<const BYTE*>(GlobalLock(block));
    DWORD pid = 0;
    // The block opens with the process ID. The pointers after it mean something only inside the
    // process that wrote them, so a reader needs a way to tell.
    std::memcpy(&pid, bytes, 4);
    EXPECT_EQ(pid, DWORD(getpid()));
    GlobalFree(block);
}

TEST_F(ReportFixture, OnlyAMoveDragDeletesTheRows)
{
    list.names = {CString(u"/tmp/a.vob")};
    list.SelectItem(0);
    AnswerTarget target;
    ASSERT_TRUE(target.Register(&parent));
    CPoint inside(50, 50);
    // The drop point is loaded in screen coordinates, so the client position is converted first.
    parent.ClientToScreen(&inside);
    const struct {
        DWORD effect;
        bool cancel;
        // The number of DeleteSelectedItems calls expected after the drag: one for a completed
        // move, none for a copy or for a cancelled move.
        int deletes;
    } rows[] = {{DROPEFFECT_MOVE, false, 1}, {DROPEFFECT_COPY, false, 0}, {DROPEFFECT_MOVE, true, 0}};
    for (const auto& row : rows) {
        list.deletes = 0;
        target.effect = row.effect;
        // A null window stands for a cancelled drag. The drop is loaded before BeginDrag, which
        // uses it up; the check for nothing pending at the end relies on that.
        CModalResponder::Get().LoadDrop(row.cancel ? nullptr : parent.m_hWnd, inside);
        BeginDrag();
        EXPECT_EQ(list.deletes, row.deletes) << row.effect << row.cancel;
    }
    target.Revoke();
    EXPECT_EQ(CModalResponder::Get().Pending(), 0u);
}

TEST_F(ReportFixture, EmptyTextIsCentred)
{
    list.CListCtrl::DeleteAllItems();
    list.m_emptyText = u"Nothing here";
    list.RedrawWindow();
    const QImage image = Grab(&list);
    // The bounds start inside out, so the first text pixel sets all four. If no pixel matches,
    // right stays at -1 and the assertion below stops the test.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    // Starting at row 30 keeps the column headings out of the measurement.
    for (int y = 30; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (PixelAt(image, x, y) == GetSysColor(COLOR_WINDOWTEXT)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    ASSERT_GE(right, 0);
    // The list is 300 x 200, so the middle is at 150 and 100; the tolerances allow for the uneven
    // shape of the glyphs.
    EXPECT_NEAR((left + right) / 2.0, 150, 4);
    EXPECT_NEAR((top + bottom) / 2.0, 100, 6);
}

TEST_F(ReportFixture, AutoSizeRunsFromTheLastColumnAndWithoutHeaderOnlyTheFirst)
{
    list.sizedColumns.clear();
    list.AutoSizeColumns();
    // Each column is sized twice, column 1 before column 0.
    EXPECT_EQ(list.sizedColumns, (std::vector<WPARAM>{1, 1, 0, 0}));
    FileList icons;
    ASSERT_TRUE(icons.Create(WS_CHILD | WS_VISIBLE | LVS_ICON, RECT{0, 0, 100, 100}, &parent, 22));
    icons.InsertColumn(0, u"Name", LVCFMT_LEFT, 100);
    icons.InsertColumn(1, u"Size", LVCFMT_LEFT, 60);
    icons.headerless = true;
    ASSERT_EQ(icons.GetHeaderCtrl(), nullptr);
    icons.sizedColumns.clear();
    icons.AutoSizeColumns();
    // Without a header the number of columns cannot be read from it, and only column 0 is sized,
    // again twice, although two were inserted.
    EXPECT_EQ(icons.sizedColumns, (std::vector<WPARAM>{0, 0}));
}

}  // namespace
