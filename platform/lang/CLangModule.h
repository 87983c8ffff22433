#pragma once
// The language resource module: the one resource file of the program, found
// beside the executable for the user's language and loaded at start-up.
// Every user-visible text, menu, tool bar, bitmap, icon, dialog size and
// document string comes from it; without it texts are empty.

#include "platform/lang/LangResource.h"
#include "platform/mfc/CString.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class CLangModule {
public:
    CLangModule() = default;
    CLangModule(const CLangModule&) = delete;
    CLangModule& operator=(const CLangModule&) = delete;

    /// The process-wide module that the program's texts come from.
    static CLangModule& Get();

    /// Finds and loads the resource file for the user's language: the
    /// program's path plus each name of LangSearchOrder(LangUserLocale())
    /// plus ".res", the first that loads. False when none does.
    bool Load();

    /// Tries base + name + ".res" for each name in order and keeps the first
    /// file that reads and parses; a damaged file is passed over like a
    /// missing one. False, with the content unchanged, when none loads.
    bool LoadFirst(const std::string& base, const std::vector<std::string>& names);

    /// Loads one file, replacing the content. False, with the content
    /// unchanged and the reason in GetLastError(), when the file cannot be
    /// read or parsed.
    bool LoadFile(const std::string& path);

    /// Forgets the content: every lookup answers empty.
    void Unload();

    bool IsLoaded() const;
    std::string GetFilePath() const;   ///< the loaded file, empty when none
    std::string GetLastError() const;  ///< why the last load failed

    /// The text of the id; empty when the id is missing or nothing is loaded.
    CString LoadString(UINT id) const;
    bool HasString(UINT id) const;

    std::optional<LangMenu> GetMenu(UINT id) const;
    std::optional<LangToolBar> GetToolBar(UINT id) const;
    std::optional<LangAccelTable> GetAccelerators(UINT id) const;
    std::optional<LangDialogTemplate> GetDialogTemplate(UINT id) const;
    std::optional<LangDialogSize> GetDialogSize(UINT id) const;

    /// Full paths of the PNG files of a bitmap, an icon or a tool bar's image
    /// strip (relative names resolved against the resource file's folder);
    /// empty when the id is missing.
    std::string GetBitmapPath(UINT id) const;
    std::string GetIconPath(UINT id) const;
    /// The cursor's picture (full path) and hot spot; none when not listed.
    std::optional<LangCursor> GetCursor(UINT id) const;
    std::string GetToolBarBitmapPath(UINT id) const;

    /// The fields of a document string, split at '\n'; empty when missing.
    std::vector<CString> GetDocStringFields(UINT id) const;
    /// One field of a document string; empty when missing.
    CString GetDocString(UINT id, int index) const;

    /// The program's path without its extension: the base that resource file
    /// names are built from ("/opt/tq/thornquaile" -> ".../thornquaileENU.res").
    static std::string ProgramBase();

private:
    struct Loaded {
        std::string path;
        std::string folder;  // with a trailing '/'
        LangResource resource;
    };
    std::shared_ptr<const Loaded> Snapshot() const;

    // Guards m_loaded and m_lastError. Lookups copy the pointer and read the
    // content outside the lock: a loaded resource is never changed, only
    // replaced as a whole.
    mutable std::mutex m_lock;
    std::shared_ptr<const Loaded> m_loaded;
    std::string m_lastError;
};
