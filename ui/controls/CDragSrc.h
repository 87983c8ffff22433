#pragma once
// CDragSrc: the mix-in of every window that starts drags or copies to the
// clipboard. The deriving window answers four questions (objects, files,
// in-process pointers); CreateDataSource turns the answers into one data
// source with up to three formats, in this order:
//
//   "CObjects"   writer's process id (32-bit LE), count (32-bit LE), then the
//                objects through CArchive (serialisable classes only)
//   CF_HDROP     the 20-byte header, then NUL-terminated UTF-16 paths and a
//                final NUL
//   "GenericPtr" writer's process id (32-bit LE), count (32-bit LE), then
//                64-bit LE pointers
//
// The private formats carry the process id so that a reader in another
// process treats them as absent.
//
// GetDropFiles reads CF_HDROP (or another program's uri-list, which the
// windowing layer offers as CF_HDROP) whole and in order.

#include "platform/mfc/ArrayBase.h"
#include "platform/mfc/CObList.h"
#include "platform/win/WinClipboard.h"

class CPtrArray : public mfc_detail::ArrayBase<void*> {};

class CDragSrc {
public:
    CDragSrc() = default;
    virtual ~CDragSrc() = default;
    CDragSrc(const CDragSrc&) = delete;
    CDragSrc& operator=(const CDragSrc&) = delete;

    /// Fills the list with objects to carry (still owned by the source);
    /// non-zero when it supplied any.
    virtual BOOL GetDragObjects(CObList& objects) = 0;
    /// Told once, after the objects were written (or after building the data
    /// source failed while the list held objects).
    virtual void OnDragObjectsCopied(CObList& objects) = 0;
    virtual BOOL GetDragFiles(CStringList& files) = 0;
    virtual BOOL GetDragPointers(CPtrArray& pointers) = 0;

    /// A new data source the caller owns, or null when nothing is left to carry.
    COleDataSource* CreateDataSource();
    /// The drag loop with the allowed effects; the resulting effect, 0 when
    /// nothing could be carried.
    DWORD DoDragDrop(DWORD effects);

    /// The registered numbers of the two private formats.
    static CLIPFORMAT ObjectsFormat();
    static CLIPFORMAT PointersFormat();
};

/// Empties files, then appends every path of the data object's CF_HDROP in
/// order; 1 when the format was there, 0 when not (or data is null).
BOOL GetDropFiles(COleDataObject* data, CStringList& files);
/// The same on a CF_HDROP block.
void ReadDropFiles(HDROP drop, CStringList& files);
