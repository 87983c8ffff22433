/*
 * Builds two per-user folder paths from environment variables and, for the documents, a line of a
 * settings file. A candidate that is not absolute counts as missing and the next one is tried.
 * Without a usable HOME the documents folder is empty, whatever else is set.
 */
#include "core/state/UserFolders.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable gives null, which std::string must not be built from.
    return value ? std::string(value) : std::string();
}

std::string Home()
{
    const std::string home = Env("HOME");
    return !home.empty() && home[0] == '/' ? home : std::string();
}

std::string WithoutTrailingSlash(std::string path)
{
    // Stops at one character so that the root "/" does not become empty.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The folder a user-dirs.dirs line names: "$HOME/..." or an absolute path in
// double quotes; empty when the line says neither.
std::string UserDirValue(const std::string& line, const std::string& home)
{
    const std::size_t open = line.find('"');
    const std::size_t close = line.rfind('"');
    // With a single quote on the line both searches find it, so close equals open.
    if (open == std::string::npos || close <= open)
        return {};
    std::string value = line.substr(open + 1, close - open - 1);
    // "$HOME/Docs" with home /home/u gives /home/u/Docs; "$HOMES/Docs" fails the test on value[5]
    // and ends up empty.
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/'))
        return home + value.substr(5);
    return !value.empty() && value[0] == '/' ? value : std::string();
}

}  // namespace

CString GetLocalAppDataFolder()
{
    const std::string data = Env("XDG_DATA_HOME");
    if (!data.empty() && data[0] == '/')
        return AnsiToCString(WithoutTrailingSlash(data));
    const std::string home = Home();
    if (home.empty())
        return CString();
    return AnsiToCString(WithoutTrailingSlash(home) + "/.local/share");
}

CString GetDocumentsFolder()
{
    const std::string home = WithoutTrailingSlash(Home());
    if (home.empty())
        return CString();
    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty() || config[0] != '/')
        config = home + "/.config";
    std::ifstream dirs(WithoutTrailingSlash(config) + "/user-dirs.dirs");
    std::string line;
    // If the file cannot be opened the first getline fails and the default below applies.
    while (std::getline(dirs, line)) {
        if (line.rfind("XDG_DOCUMENTS_DIR=", 0) != 0)
            continue;
        const std::string folder = UserDirValue(line, home);
        if (!folder.empty())
            return AnsiToCString(WithoutTrailingSlash(folder));
    }
    return AnsiToCString(home + "/Documents");
}
