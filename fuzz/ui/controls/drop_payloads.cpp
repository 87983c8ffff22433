// Feeds arbitrary bytes to the readers of the two private drag payloads. The
// first byte picks the reader ("CObjects" when even, "GenericPtr" when odd);
// this process's id is put in front of the rest, so the fuzzer reaches past
// the id check. A payload read as absent must leave nothing behind (the
// leak checker watches), and every object read belongs to the caller.
#include "platform/mfc/CDWordArray.h"
#include "ui/controls/DropPayloads.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    std::vector<BYTE> block;
    const auto pid = std::uint32_t(getpid());
    for (int i = 0; i < 4; ++i)
        block.push_back(BYTE(pid >> (8 * i)));
    block.insert(block.end(), data + 1, data + size);
    if ((data[0] & 1) == 0) {
        CObList objects;
        const CRuntimeClass* accepted[] = {RUNTIME_CLASS(CDWordArray)};
        if (ReadCObjectsBlock(block.data(), block.size(), objects, accepted, 1))
            while (!objects.IsEmpty())
                delete objects.RemoveHead();
        else if (!objects.IsEmpty())
            __builtin_trap();
    } else {
        CPtrArray pointers;
        if (!ReadGenericPtrBlock(block.data(), block.size(), pointers) && pointers.GetSize() != 0)
            __builtin_trap();
    }
    return 0;
}
