// Arbitrary bytes as a store file: whatever parses must write out and parse back the same.
#include "platform/registry/RegTree.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    regtree::RegKey root;
    int badLines = 0;
    regtree::ParseText(std::string_view(reinterpret_cast<const char*>(data), size), root, &badLines);
    const std::string once = regtree::WriteText(root);

    regtree::RegKey again;
    int badAgain = 0;
    regtree::ParseText(once, again, &badAgain);
    if (badAgain != 0 || regtree::WriteText(again) != once)
        std::abort();
    return 0;
}
