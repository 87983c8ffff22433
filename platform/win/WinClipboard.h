#pragma once
// Global memory, clipboard formats, the clipboard and drag and drop.
//
// HGLOBAL is a movable block of bytes (GlobalAlloc...). Clipboard formats
// are numbers: the standard ones (CF_TEXT, CF_UNICODETEXT, CF_DIB, CF_HDROP)
// and those RegisterClipboardFormat hands out by name (one id per name, from
// 0xC000). On the Qt side each format is a MIME type: text/plain for text,
// text/uri-list for CF_HDROP, and "application/x-tq.<name>" for a
// registered one, so other programs see only types of ours.
//
// COleDataSource holds formats to put on the clipboard or to drag;
// COleDataObject reads them (from the clipboard or a drop); COleDropTarget
// turns a window's drag events into OnDragEnter/Over/Leave/Drop with the key
// state and the client point. Drag loops go through CModalResponder, so a
// test scripts where a drag ends.

#include "platform/mfc/CFile.h"
#include "platform/mfc/CRect.h"
#include "platform/msg/CWnd.h"

#include <map>
#include <memory>
#include <vector>

class QMimeData;
class QObject;

struct HGLOBAL__;
using HGLOBAL = HGLOBAL__*;
using HDROP = HGLOBAL;
using CLIPFORMAT = WORD;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
/// Null for a size beyond 1 GiB.
HGLOBAL GlobalAlloc(UINT flags, std::size_t bytes);
HGLOBAL GlobalFree(HGLOBAL memory);
void* GlobalLock(HGLOBAL memory);
BOOL GlobalUnlock(HGLOBAL memory);
std::size_t GlobalSize(HGLOBAL memory);

constexpr CLIPFORMAT CF_TEXT = 1;
constexpr CLIPFORMAT CF_BITMAP = 2;
constexpr CLIPFORMAT CF_DIB = 8;
constexpr CLIPFORMAT CF_UNICODETEXT = 13;
constexpr CLIPFORMAT CF_HDROP = 15;
/// The same name (case sensitive) gives the same id; 0 for an empty name.
UINT RegisterClipboardFormat(LPCTSTR name);
/// The MIME type of a format; empty for an unknown id.
CString ClipboardFormatMime(UINT format);

// Drop effects and key state.
constexpr DWORD DROPEFFECT_NONE = 0;
constexpr DWORD DROPEFFECT_COPY = 1;
constexpr DWORD DROPEFFECT_MOVE = 2;
constexpr DWORD DROPEFFECT_LINK = 4;
constexpr DWORD DROPEFFECT_SCROLL = 0x80000000;

/// CF_HDROP data: a DROPFILES record (20 bytes: offset of the list, drop
/// point, non-client flag, wide flag) followed by NUL-terminated UTF-16 paths
/// and a final NUL.
struct DROPFILES {
    static constexpr std::size_t SIZE = 20;
};
/// A CF_HDROP block holding paths.
HDROP MakeDropFiles(const std::vector<CString>& paths);
/// index 0xFFFFFFFF: the number of files. Otherwise copies file index into
/// buffer when it fits with its NUL and answers its length; when buffer is
/// null or too small nothing is copied and the length is answered, so a
/// path is never cut. 0 for a damaged block or a missing index.
UINT DragQueryFile(HDROP drop, UINT index, LPTSTR buffer, UINT bufferChars);
void DragFinish(HDROP drop);

class COleDataSource;

class COleDataObject {
public:
    COleDataObject() = default;
    ~COleDataObject();
    COleDataObject(const COleDataObject&) = delete;
    COleDataObject& operator=(const COleDataObject&) = delete;

    BOOL AttachClipboard();
    /// Reads a drop's or a source's data (not owned; valid while in use).
    void Attach(const QMimeData* data);
    void Release();
    void BeginEnumFormats();
    /// The next format the data offers; FALSE at the end.
    BOOL GetNextFormat(CLIPFORMAT* format);
    BOOL IsDataAvailable(CLIPFORMAT format) const;
    /// A copy of the format's bytes, owned by the caller; null when absent.
    HGLOBAL GetGlobalData(CLIPFORMAT format) const;

private:
    std::unique_ptr<QMimeData> m_owned;
    const QMimeData* m_data = nullptr;
    std::vector<CLIPFORMAT> m_formats;
    std::size_t m_next = 0;
};

class COleDropTarget;

class COleDataSource {
public:
    COleDataSource();
    ~COleDataSource();
    COleDataSource(const COleDataSource&) = delete;
    COleDataSource& operator=(const COleDataSource&) = delete;

    /// Takes ownership of the block.
    void CacheGlobalData(CLIPFORMAT format, HGLOBAL memory);
    /// Puts a copy of the formats on the clipboard.
    void SetClipboard();
    /// Runs a drag loop; the drop target's answer (DROPEFFECT_NONE when
    /// cancelled). In test mode the responder's drop window and screen point
    /// end the drag there.
    DWORD DoDragDrop(DWORD effects = DROPEFFECT_COPY | DROPEFFECT_MOVE, const RECT* startRect = nullptr);
    /// The data as Qt mime data (a new object the caller owns).
    QMimeData* MakeMimeData() const;

private:
    std::map<CLIPFORMAT, std::vector<BYTE>> m_formats;
};

class COleDropTarget {
public:
    COleDropTarget();
    virtual ~COleDropTarget();
    COleDropTarget(const COleDropTarget&) = delete;
    COleDropTarget& operator=(const COleDropTarget&) = delete;

    /// Makes the window a drop target; FALSE without a visible host.
    BOOL Register(CWnd* wnd);
    void Revoke();
    CWnd* GetWindow() const { return m_pWnd; }
    /// The target registered for a window, or null.
    static COleDropTarget* ForWindow(HWND hwnd);

    virtual DWORD OnDragEnter(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point);
    virtual DWORD OnDragOver(CWnd* wnd, COleDataObject* data, DWORD keyState, CPoint point);
    virtual void OnDragLeave(CWnd* wnd);
    virtual BOOL OnDrop(CWnd* wnd, COleDataObject* data, DWORD effect, CPoint point);
    virtual DWORD OnDragScroll(CWnd* wnd, DWORD keyState, CPoint point);

private:
    CWnd* m_pWnd = nullptr;
    QObject* m_filter = nullptr;
};

/// CSharedFile: a memory file whose block becomes an HGLOBAL.
class CSharedFile : public CMemFile {
public:
    explicit CSharedFile(UINT flags = GMEM_MOVEABLE, UINT growBytes = 4096) : CMemFile(growBytes) { (void)flags; }
    /// Hands the written bytes over as a new block and empties the file.
    HGLOBAL Detach();
    /// Reads the block's bytes (a copy; the block stays the caller's).
    void SetHandle(HGLOBAL memory, BOOL allowGrow = TRUE);
};
