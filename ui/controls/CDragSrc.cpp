/*
 * Turns what a window offers for dragging into one COleDataSource, and reads dropped file paths
 * back. CreateDataSource asks the derived class for objects, files and pointers, writes them into
 * global memory blocks and hands those to the source; if one offered payload can't be made, the
 * whole source is given up. DoDragDrop runs a drag with such a source and deletes it afterwards.
 * GetDropFiles fetches the CF_HDROP block and leaves the parsing to ReadDropFiles.
 */
#include "ui/controls/CDragSrc.h"

#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Longest path we read back from a drop; a longer one is left out rather
// than cut, so no wrong file is ever named.
constexpr UINT kPathChars = 4096;

// Appends the lowest bytes of value, least significant first: 0x0102 with bytes = 4 becomes 02 01
// 00 00. Higher bytes are dropped, so the caller has to pick a width that fits.
void PutLE(std::vector<BYTE>& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(BYTE(value >> (8 * i)));
}

HGLOBAL BlockOf(const std::vector<BYTE>& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, bytes.size());
    if (!block)
        return nullptr;
    if (!bytes.empty())
        std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

std::uint32_t ProcessId() { return std::uint32_t(::getpid()); }

}  // namespace

CLIPFORMAT CDragSrc::ObjectsFormat()
{
    // Registered on the first call and kept for later ones. A result of 0 means the registration
    // failed; CreateDataSource checks for that before it writes the payload.
    static const CLIPFORMAT format = CLIPFORMAT(RegisterClipboardFormat(u"CObjects"));
    return format;
}

CLIPFORMAT CDragSrc::PointersFormat()
{
    static const CLIPFORMAT format = CLIPFORMAT(RegisterClipboardFormat(u"GenericPtr"));
    return format;
}

COleDataSource* CDragSrc::CreateDataSource()
{
    CObList objects;
    if (GetDragObjects(objects)) {
        for (POSITION p = objects.GetHeadPosition(); p;) {
            // GetNext moves p on before the entry is removed, so the loop never continues from a
            // deleted position.
            const POSITION at = p;
            const CObject* object = objects.GetNext(p);
            if (!object || !object->IsSerializable())
                objects.RemoveAt(at);
        }
    } else {
        // A zero answer means nothing was supplied, so entries left in the list are not carried.
        objects.RemoveAll();
    }
    CStringList files;
    GetDragFiles(files);
    CPtrArray pointers;
    GetDragPointers(pointers);
    if (objects.IsEmpty() && files.IsEmpty() && pointers.IsEmpty())
        return nullptr;

    auto* source = new COleDataSource;
    bool failed = false;
    if (!objects.IsEmpty()) {
        HGLOBAL block = nullptr;
        if (ObjectsFormat() != 0) {
            try {
                CSharedFile file(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, 4096);
                {
                    // The archive has its own block and is closed before Detach, so its buffered
                    // bytes have reached the file when the memory is taken.
                    CArchive ar(&file, CArchive::store, 4096);
                    ar << ProcessId();
                    ar << int(objects.GetCount());
                    for (POSITION p = objects.GetHeadPosition(); p;)
                        ar.WriteObject(objects.GetNext(p));
                    ar.Close();
                }
                // Detach hands the memory over, so the destructor of file doesn't free the block.
                block = file.Detach();
            } catch (CException& e) {
                e.Delete();
                block = nullptr;
            }
        }
        if (block)
            source->CacheGlobalData(ObjectsFormat(), block);
        else
            failed = true;
        // Told once whether or not the payload could be made, so a source
        // that made temporary objects always frees them.
        OnDragObjectsCopied(objects);
    }
    // After a failure the remaining formats are skipped, because the source is deleted below
    // anyway.
    if (!failed && !files.IsEmpty()) {
        std::vector<CString> paths;
        for (POSITION p = files.GetHeadPosition(); p;)
            paths.push_back(files.GetNext(p));
        HDROP drop = MakeDropFiles(paths);
        if (drop)
            source->CacheGlobalData(CF_HDROP, drop);
        else
            failed = true;
    }
    if (!failed && !pointers.IsEmpty()) {
        std::vector<BYTE> bytes;
        PutLE(bytes, ProcessId(), 4);
        PutLE(bytes, std::uint64_t(pointers.GetSize()), 4);
        // Eight bytes per pointer whatever the pointer size of the build: two pointers make 8 + 16
        // = 24 bytes with the header.
        for (INT_PTR i = 0; i < pointers.GetSize(); ++i)
            PutLE(bytes, std::uint64_t(reinterpret_cast<std::uintptr_t>(pointers[i])), 8);
        HGLOBAL block = PointersFormat() != 0 ? BlockOf(bytes) : nullptr;
        if (block)
            source->CacheGlobalData(PointersFormat(), block);
        else
            failed = true;
    }
    if (failed) {
        delete source;
        return nullptr;
    }
    return source;
}

DWORD CDragSrc::DoDragDrop(DWORD effects)
{
    COleDataSource* source = CreateDataSource();
    if (!source)
        return DROPEFFECT_NONE;
    // The source has to live until the drag loop returns; it is ours to delete, since
    // CreateDataSource gives up ownership.
    const DWORD effect = source->DoDragDrop(effects);
    delete source;
    return effect;
}

void ReadDropFiles(HDROP drop, CStringList& files)
{
    files.RemoveAll();
    // The index 0xFFFFFFFF asks for the number of files instead of a path.
    const UINT count = DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0);
    std::vector<TCHAR> buffer(kPathChars);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = DragQueryFile(drop, i, buffer.data(), kPathChars);
        if (length == 0 || length >= kPathChars)
            continue;
        files.AddTail(CString(buffer.data(), int(length)));
    }
}

BOOL GetDropFiles(COleDataObject* data, CStringList& files)
{
    files.RemoveAll();
    if (!data || !data->IsDataAvailable(CF_HDROP))
        return FALSE;
    HGLOBAL drop = data->GetGlobalData(CF_HDROP);
    if (!drop)
        return FALSE;
    ReadDropFiles(drop, files);
    // The block belongs to the caller of GetGlobalData, so it is freed once the paths have been
    // copied out.
    GlobalFree(drop);
    return TRUE;
}
