#pragma once
// A fresh folder under /tmp for a crash test's reports, removed with everything in it at the
// end of the scope. Shared by the platform and core crash tests.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

class TempFolder {
public:
    /// suffix is appended to the folder's path ("/" for callers that join names directly).
    explicit TempFolder(const char* suffix = "")
    {
        char pattern[] = "/tmp/tqcrashXXXXXX";
        const char* made = mkdtemp(pattern);
        m_path = made ? std::string(made) + suffix : std::string();
    }
    ~TempFolder()
    {
        std::error_code ec;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    operator const std::string&() const { return m_path; }
    bool empty() const { return m_path.empty(); }

private:
    std::string m_path;
};
