/*
 * Picks, parses and serves one language resource to the whole process. Loading goes from the
 * locale's list of candidate names down to a single file read, and new content is published under
 * the lock only after it has parsed in full. Lookups by id take a snapshot of the shared content
 * and answer with copies, so a result outlives a later reload or unload. A missing id and an
 * unloaded module give the same empty answer.
 */
#include "platform/lang/CLangModule.h"

#include "platform/lang/LangLocale.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

// The local static is built on the first call, and C++ runs that construction once even when
// several threads arrive together.
CLangModule& CLangModule::Get()
{
    static CLangModule module;
    return module;
}

// Linux's /proc/self/exe link names the running executable, so the result does not depend on the
// working directory. Only the last extension goes: "/opt/app/prog.bin" gives "/opt/app/prog".
// Empty means the link could not be read.
std::string CLangModule::ProgramBase()
{
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return {};
    }
    exe.replace_extension();
    return exe.string();
}

bool CLangModule::Load()
{
    const std::string base = ProgramBase();
    if (base.empty()) {
        std::lock_guard guard(m_lock);
        m_lastError = "the program's own path is unknown";
        return false;
    }
    if (LoadFirst(base, LangSearchOrder(LangUserLocale()))) {
        return true;
    }
    std::fprintf(stderr, "language resources: none loaded beside %s: %s\n", base.c_str(),
                 GetLastError().c_str());
    return false;
}

bool CLangModule::LoadFirst(const std::string& base, const std::vector<std::string>& names)
{
    std::string reasons;
    for (const std::string& name : names) {
        if (LoadFile(base + name + ".res")) {
            return true;
        }
        // Each failed LoadFile overwrites m_lastError, so its reason is collected here before the
        // next try; two failures read "first; second".
        reasons += (reasons.empty() ? "" : "; ") + GetLastError();
    }
    // Taken only after the loop: LoadFile and GetLastError lock the same non-recursive mutex and
    // would deadlock if it were already held.
    std::lock_guard guard(m_lock);
    m_lastError = names.empty() ? "no language to try" : reasons;
    return false;
}

bool CLangModule::LoadFile(const std::string& path)
{
    // Takes m_lock itself, so it may be called only while this thread does not hold it, that is,
    // before the guard at the end.
    auto fail = [&](const std::string& why) {
        std::lock_guard guard(m_lock);
        m_lastError = path + ": " + why;
        return false;
    };
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) {
        return fail("cannot read (" + ec.message() + ")");
    }
    // Checked before the read so that an oversized file is not pulled into memory; a file of
    // exactly the limit passes.
    if (size > LANG_MAX_FILE_BYTES) {
        return fail("larger than " + std::to_string(LANG_MAX_FILE_BYTES) + " bytes");
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return fail("read error");
    }
    // Parsing fills a fresh object, so a failure simply drops it and m_loaded keeps the previous
    // content.
    auto loaded = std::make_shared<Loaded>();
    std::string error;
    if (!ParseLangResource(bytes, loaded->resource, error)) {
        return fail(error);
    }
    loaded->path = path;
    loaded->folder = std::filesystem::path(path).parent_path().string();
    // "/opt/app/x.res" gives "/opt/app/". A bare file name leaves the folder empty, and picture
    // names then stay relative to the working directory.
    if (!loaded->folder.empty()) {
        loaded->folder += '/';
    }
    std::lock_guard guard(m_lock);
    m_loaded = std::move(loaded);
    // Also wipes the reasons left by candidates that failed earlier in the same search.
    m_lastError.clear();
    return true;
}

void CLangModule::Unload()
{
    std::lock_guard guard(m_lock);
    // Drops only the module's reference; a lookup still holding a snapshot keeps the content alive
    // until it finishes.
    m_loaded.reset();
}

std::shared_ptr<const CLangModule::Loaded> CLangModule::Snapshot() const
{
    std::lock_guard guard(m_lock);
    return m_loaded;
}

bool CLangModule::IsLoaded() const
{
    return Snapshot() != nullptr;
}

std::string CLangModule::GetFilePath() const
{
    const auto loaded = Snapshot();
    return loaded ? loaded->path : std::string();
}

std::string CLangModule::GetLastError() const
{
    std::lock_guard guard(m_lock);
    return m_lastError;
}

namespace {

// Returns a copy of the mapped value, not a reference, because the caller's snapshot may be the
// last owner of the map.
template <class Map>
std::optional<typename Map::mapped_type> Find(const Map& map, UINT id)
{
    const auto it = map.find(id);
    if (it == map.end()) {
        return std::nullopt;
    }
    return it->second;
}

} // namespace

CString CLangModule::LoadString(UINT id) const
{
    const auto loaded = Snapshot();
    return loaded ? Find(loaded->resource.strings, id).value_or(CString()) : CString();
}

// Tells an id listed with empty text from a missing one, which LoadString answers alike.
bool CLangModule::HasString(UINT id) const
{
    const auto loaded = Snapshot();
    return loaded && loaded->resource.strings.count(id) != 0;
}

std::optional<LangMenu> CLangModule::GetMenu(UINT id) const
{
    const auto loaded = Snapshot();
    return loaded ? Find(loaded->resource.menus, id) : std::nullopt;
}

std::optional<LangToolBar> CLangModule::GetToolBar(UINT id) const
{
    const auto loaded = Snapshot();
    return loaded ? Find(loaded->resource.toolBars, id) : std::nullopt;
}

std::optional<LangAccelTable> CLangModule::GetAccelerators(UINT id) const
{
    const auto loaded = Snapshot();
    return loaded ? Find(loaded->resource.accelerators, id) : std::nullopt;
}

std::optional<LangDialogTemplate> CLangModule::GetDialogTemplate(UINT id) const
{
    const auto loaded = Snapshot();
    return loaded ? Find(loaded->resource.dialogTemplates, id) : std::nullopt;
}

std::optional<LangDialogSize> CLangModule::GetDialogSize(UINT id) const
{
    const auto loaded = Snapshot();
    return loaded ? Find(loaded->resource.dialogs, id) : std::nullopt;
}

std::string CLangModule::GetBitmapPath(UINT id) const
{
    const auto loaded = Snapshot();
    const auto name = loaded ? Find(loaded->resource.bitmaps, id) : std::nullopt;
    // A set name implies that loaded is not null, so the folder can be read without a second test.
    return name ? loaded->folder + *name : std::string();
}

std::string CLangModule::GetIconPath(UINT id) const
{
    const auto loaded = Snapshot();
    const auto name = loaded ? Find(loaded->resource.icons, id) : std::nullopt;
    return name ? loaded->folder + *name : std::string();
}

std::optional<LangCursor> CLangModule::GetCursor(UINT id) const
{
    const auto loaded = Snapshot();
    // This is the caller's own copy, so putting the folder before its file name leaves the shared
    // content as it was.
    auto cursor = loaded ? Find(loaded->resource.cursors, id) : std::nullopt;
    if (cursor)
        cursor->file = loaded->folder + cursor->file;
    return cursor;
}

std::string CLangModule::GetToolBarBitmapPath(UINT id) const
{
    const auto loaded = Snapshot();
    const auto bar = loaded ? Find(loaded->resource.toolBars, id) : std::nullopt;
    // A tool bar listed without a bitmap answers empty rather than the bare folder.
    return bar && !bar->bitmap.empty() ? loaded->folder + bar->bitmap : std::string();
}

std::vector<CString> CLangModule::GetDocStringFields(UINT id) const
{
    const auto loaded = Snapshot();
    const auto text = loaded ? Find(loaded->resource.docStrings, id) : std::nullopt;
    std::vector<CString> fields;
    if (!text) {
        return fields;
    }
    // The view points into text, the local copy, which must outlive the loop.
    const std::u16string_view all = text->View();
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = all.find(u'\n', start);
        // The last field runs to the end of the text. "a\nb\n" gives "a", "b" and an empty field,
        // and a listed but empty text gives one empty field, where a missing id gives none.
        fields.emplace_back(all.substr(start, end == std::u16string_view::npos ? end : end - start));
        if (end == std::u16string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return fields;
}

CString CLangModule::GetDocString(UINT id, int index) const
{
    const std::vector<CString> fields = GetDocStringFields(id);
    // The sign is tested first, since a negative index cast to size_t would become a huge number.
    return index >= 0 && std::size_t(index) < fields.size() ? fields[std::size_t(index)] : CString();
}
