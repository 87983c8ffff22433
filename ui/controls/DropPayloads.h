#pragma once
// Readers of the two private drag payloads (see CDragSrc.h for their
// layouts) and the drop-handler factory of every drop window.
//
// Both readers answer 1 after reading the first offering of their format
// whose block the data object hands out, else 0 with the container empty. A
// block written by another process, or a damaged one (archive error, a count
// beyond the block, bytes left over, a class not accepted), reads as absent:
// the container stays empty and nothing read from it is kept.

#include "ui/controls/CDragSrc.h"

#include <functional>

class CDropHandler;
struct CRuntimeClass;

/// Empties objects, then appends the "CObjects" payload's objects (the caller
/// owns them). Only objects of the count accepted classes (or classes derived
/// from them) are made; any other class refuses the whole payload.
BOOL GetCObjectsData(COleDataObject* data, CObList& objects, const CRuntimeClass* const* accepted, int count);
/// Empties pointers, then appends the "GenericPtr" payload's pointers in order.
BOOL GetGenericPtrData(COleDataObject* data, CPtrArray& pointers);

/// The same on the bytes of one block.
BOOL ReadCObjectsBlock(const BYTE* bytes, std::size_t size, CObList& objects, const CRuntimeClass* const* accepted,
                       int count);
BOOL ReadGenericPtrBlock(const BYTE* bytes, std::size_t size, CPtrArray& pointers);

/// Turns a dragged data object into a chain of drop handlers. The shell
/// registers the one creator at start-up; without it no payload has a
/// handler.
class CDropHandlerFactory {
public:
    using Creator = std::function<CDropHandler*(COleDataObject* data)>;

    /// A chain the caller owns (free it with DeleteChain), or null when data
    /// is null or nothing in it is known.
    CDropHandler* CreateHandler(COleDataObject* data);

    /// Replaces the creator (an empty one removes it).
    static void SetCreator(Creator creator);
};
