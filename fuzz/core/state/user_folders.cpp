// Arbitrary bytes as the desktop's user-dirs.dirs: the documents folder read
// from it is always an absolute path without a trailing '/', whatever the
// file holds (quotes, $HOME forms, bytes that are not UTF-8, no line ends).
#include "core/state/UserFolders.h"
#include "fuzz/FuzzScratch.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string home = fuzzscratch::Folder("fuzz_user_folders", true);
    static const std::string config = [] {
        const std::string folder = home + "/.config";
        ::mkdir(folder.c_str(), 0700);
        ::setenv("HOME", home.c_str(), 1);
        return folder;
    }();
    if (size > (1u << 16))
        return 0;
    // The first byte picks how the configuration folder is named: not at all
    // (the home's), plainly, or with trailing slashes.
    const std::uint8_t form = size > 0 ? data[0] % 3 : 0;
    if (form == 0)
        ::unsetenv("XDG_CONFIG_HOME");
    else
        ::setenv("XDG_CONFIG_HOME", (form == 1 ? config : config + "//").c_str(), 1);
    if (std::FILE* file = std::fopen((config + "/user-dirs.dirs").c_str(), "wb")) {
        if (size > 1)
            std::fwrite(data + 1, 1, size - 1, file);
        std::fclose(file);
    }
    const CString folder = GetDocumentsFolder();
    const int length = folder.GetLength();
    if (length == 0 || folder[0] != u'/' || (length > 1 && folder[length - 1] == u'/'))
        __builtin_trap();
    return 0;
}
