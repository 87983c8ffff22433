/*
 * Unpacks the object lists and pointer lists carried by a drag, and makes drop handlers through a
 * replaceable creator. Both kinds of block start with the sender's process id and a count, four
 * bytes each with the lowest first; archived objects or eight-byte pointers follow. The Get
 * functions copy the block out of the data object and pass it to the matching Read function, which
 * empties the caller's list first and fills it only from a block that passes its checks.
 */
#include "ui/controls/DropPayloads.h"

#include "model/menus/CMenuItemDropSite.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CException.h"

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

std::uint32_t ReadLE(const BYTE* bytes, int width)
{
    std::uint32_t value = 0;
    for (int i = 0; i < width; ++i)
        value |= std::uint32_t(bytes[i]) << (8 * i);
    return value;
}

// A pointer means something only in the address space it came from, so blocks of another process
// are refused.
bool FromThisProcess(const BYTE* bytes, std::size_t size)
{
    return size >= 4 && ReadLE(bytes, 4) == std::uint32_t(::getpid());
}

// The first offering of the format that hands out its block, as bytes.
bool BlockOf(COleDataObject* data, CLIPFORMAT format, std::vector<BYTE>& bytes)
{
    if (!data || format == 0 || !data->IsDataAvailable(format))
        return false;
    HGLOBAL block = data->GetGlobalData(format);
    if (!block)
        return false;
    const auto* begin = static_cast<const BYTE*>(GlobalLock(block));
    // Copied out so that the block can be unlocked and freed here, whatever the parsing does
    // later.
    bytes.assign(begin, begin + GlobalSize(block));
    GlobalUnlock(block);
    GlobalFree(block);
    return true;
}

std::mutex& CreatorLock()
{
    static std::mutex lock;
    return lock;
}

// Built on first use, so a creator can be set even during static initialisation of another source
// file.
CDropHandlerFactory::Creator& TheCreator()
{
    static CDropHandlerFactory::Creator creator;
    return creator;
}

}  // namespace

// All or nothing: the objects stay in owning pointers until the whole block has been read, so a
// failure at any step deletes them and leaves the list empty. On success the caller owns them.
BOOL ReadCObjectsBlock(const BYTE* bytes, std::size_t size, CObList& objects, const CRuntimeClass* const* accepted,
                       int count)
{
    objects.RemoveAll();
    if (!FromThisProcess(bytes, size) || size < 8)
        return FALSE;
    const auto objectCount = std::int32_t(ReadLE(bytes + 4, 4));
    std::vector<std::unique_ptr<CObject>> read;
    try {
        CMemFile file(const_cast<BYTE*>(bytes) + 8, UINT(size - 8));
        CArchive ar(&file, CArchive::load, 4096);
        // Each object takes at least its two-byte tag.
        if (objectCount < 0)
            return FALSE;
        ar.CheckCount(ULONGLONG(objectCount), 2);
        for (std::int32_t i = 0; i < objectCount; ++i) {
            bool backReference = false;
            CObject* object = ar.ReadObject(accepted, count, &backReference);
            if (!backReference) {
                // Null entries count towards objectCount but are not listed, so the list may end
                // up shorter than the count.
                if (object)
                    read.emplace_back(object);
                continue;
            }
            // A back-reference may only repeat an object of the list itself;
            // one into an object's insides would be owned twice.
            bool listed = false;
            for (const auto& o : read)
                listed = listed || o.get() == object;
            if (!listed)
                return FALSE;
        }
        // One more readable byte means that the count and the contents disagree, and the block is
        // refused.
        BYTE extra;
        if (ar.Read(&extra, 1) != 0)
            return FALSE;
        ar.Close();
    } catch (CException& e) {
        e.Delete();
        return FALSE;
    } catch (const std::bad_alloc&) {
        return FALSE;
    }
    for (auto& object : read)
        objects.AddTail(object.release());
    return TRUE;
}

BOOL ReadGenericPtrBlock(const BYTE* bytes, std::size_t size, CPtrArray& pointers)
{
    pointers.RemoveAll();
    if (!FromThisProcess(bytes, size) || size < 8)
        return FALSE;
    const std::uint32_t count = ReadLE(bytes + 4, 4);
    // The size must fit the count exactly: three pointers need 8 + 24 = 32 bytes. Dividing the
    // size avoids a product that could overflow.
    if ((size - 8) % 8 != 0 || (size - 8) / 8 != count)
        return FALSE;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint64_t value = 0;
        for (int b = 0; b < 8; ++b)
            value |= std::uint64_t(bytes[8 + 8 * i + b]) << (8 * b);
        pointers.Add(reinterpret_cast<void*>(std::uintptr_t(value)));
    }
    return TRUE;
}

BOOL GetCObjectsData(COleDataObject* data, CObList& objects, const CRuntimeClass* const* accepted, int count)
{
    objects.RemoveAll();
    std::vector<BYTE> bytes;
    if (!BlockOf(data, CDragSrc::ObjectsFormat(), bytes))
        return FALSE;
    return ReadCObjectsBlock(bytes.data(), bytes.size(), objects, accepted, count);
}

BOOL GetGenericPtrData(COleDataObject* data, CPtrArray& pointers)
{
    pointers.RemoveAll();
    std::vector<BYTE> bytes;
    if (!BlockOf(data, CDragSrc::PointersFormat(), bytes))
        return FALSE;
    return ReadGenericPtrBlock(bytes.data(), bytes.size(), pointers);
}

CDropHandler* CDropHandlerFactory::CreateHandler(COleDataObject* data)
{
    if (!data)
        return nullptr;
    Creator creator;
    {
        // The creator is copied under the lock but called after its release, so it may call
        // SetCreator itself without deadlocking.
        std::lock_guard guard(CreatorLock());
        creator = TheCreator();
    }
    return creator ? creator(data) : nullptr;
}

void CDropHandlerFactory::SetCreator(Creator creator)
{
    // Setting an empty creator makes CreateHandler return null.
    std::lock_guard guard(CreatorLock());
    TheCreator() = std::move(creator);
}
