// Feeds arbitrary bytes to the language resource parser: it must refuse or accept, never crash.
#include "platform/lang/LangResource.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    LangResource resource;
    std::string error;
    ParseLangResource(std::string_view(reinterpret_cast<const char*>(data), size), resource, error);
    return 0;
}
