#include "platform/registry/CRegStore.h"

#include "platform/registry/RegStoreTesting.h"
#include "platform/registry/RegTree.h"

#include <QChar>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using regtree::RegKey;
using regtree::RegValue;

namespace {

constexpr char kFileSuffix[] = ".hkcu";
constexpr char kRootFileName[] = "_root.hkcu";

// What identifies one version of a store file: a rename by another process
// gives a new inode, an in-place edit a new size or time.
struct FileSig {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long mtimeSec = 0;
    long mtimeNsec = 0;
    long ctimeSec = 0;
    long ctimeNsec = 0;
    bool operator==(const FileSig&) const = default;
};

FileSig StatSig(const std::string& path)
{
    FileSig sig;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return sig;
    sig.exists = true;
    sig.dev = st.st_dev;
    sig.ino = st.st_ino;
    sig.size = st.st_size;
    sig.mtimeSec = long(st.st_mtim.tv_sec);
    sig.mtimeNsec = st.st_mtim.tv_nsec;
    sig.ctimeSec = long(st.st_ctim.tv_sec);
    sig.ctimeNsec = st.st_ctim.tv_nsec;
    return sig;
}

std::u16string View(LPCTSTR text)
{
    return text ? std::u16string(text) : std::u16string();
}

bool IsSoftware(const std::u16string& part)
{
    return regtree::FoldName(part) == u"SOFTWARE";
}

// The root and "Software" are shared by every maker file and always exist.
bool IsVirtualKey(const std::vector<std::u16string>& parts)
{
    return parts.empty() || (parts.size() == 1 && IsSoftware(parts[0]));
}

// A maker name as a file name: lower-cased, with anything but ASCII letters,
// digits, '-', '_' and a non-leading '.' written as %XXXX, so no name can
// reach outside the folder or hide as a dot file.
std::string MakerFileName(const std::u16string& maker)
{
    std::string name;
    for (std::size_t i = 0; i < maker.size(); ++i) {
        char32_t c = QChar::toLower(char32_t(maker[i]));
        if (c > 0xFFFF)
            c = maker[i];
        const bool plain = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
                           || (c == '.' && i > 0);
        if (plain) {
            name += char(c);
        } else {
            static const char hex[] = "0123456789abcdef";
            name += '%';
            for (int shift = 12; shift >= 0; shift -= 4)
                name += hex[(c >> shift) & 0xF];
        }
    }
    return name + kFileSuffix;
}

std::string FileFor(const std::string& folder, const std::vector<std::u16string>& parts)
{
    if (parts.size() >= 2 && IsSoftware(parts[0]))
        return folder + '/' + MakerFileName(parts[1]);
    return folder + '/' + kRootFileName;
}

bool MakeFolders(const std::string& folder)
{
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return std::filesystem::is_directory(folder, ec);
}

bool ReadWholeFile(const std::string& path, std::string* text, bool* tooLarge)
{
    *tooLarge = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
    }
    if (std::size_t(st.st_size) > regtree::kMaxFileBytes) {
        *tooLarge = true;
        ::close(fd);
        return false;
    }
    text->clear();
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            return false;
        }
        if (n == 0)
            break;
        text->append(buffer, std::size_t(n));
        if (text->size() > regtree::kMaxFileBytes) {
            *tooLarge = true;
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// Holds the advisory lock that orders writers of one store file across processes.
class FileLock {
public:
    explicit FileLock(const std::string& filePath)
    {
        const std::size_t slash = filePath.rfind('/');
        const std::string lockPath =
            filePath.substr(0, slash + 1) + '.' + filePath.substr(slash + 1) + ".lock";
        m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);  // releases the lock
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    bool Held() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// When a process started, in clock ticks since boot ("0" when it cannot be
// told). With the pid it names one process: a later process that reuses the
// pid has another start time.
std::string ProcessStart(const std::string& pid)
{
    std::string stat;
    bool tooLarge = false;
    if (!ReadWholeFile("/proc/" + pid + "/stat", &stat, &tooLarge))
        return "0";
    // The name in parentheses may hold spaces; the start time is the 20th
    // field after it.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return "0";
    std::size_t at = close + 1;
    for (int field = 0; field < 20; ++field) {
        at = stat.find(' ', at);
        if (at == std::string::npos)
            return "0";
        ++at;
    }
    const std::size_t end = stat.find_first_not_of("0123456789", at);
    const std::string start = stat.substr(at, end == std::string::npos ? std::string::npos : end - at);
    return start.empty() ? "0" : start;
}

// "<pid>-<start>-" for this process, worked out once.
const std::string& TempTag()
{
    static const std::string tag = [] {
        const std::string pid = std::to_string(::getpid());
        return pid + '-' + ProcessStart(pid) + '-';
    }();
    return tag;
}

// Counts the temporary files of this process; shared by every store object.
std::atomic<unsigned>& TempCounter()
{
    static std::atomic<unsigned> counter{0};
    return counter;
}

std::string TempName(const std::string& filePath, unsigned n)
{
    return filePath + ".tmp-" + TempTag() + std::to_string(n);
}

bool AllDigits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// A temporary file "<file>.tmp-<pid>-<start>-<n>" whose process no longer
// runs: no process has the pid, or the one that has it started at another
// time. Older writers named it "<file>.tmp-<pid>-<n>"; those are stale only
// when the pid is gone. Names of any other shape are not ours and stay.
bool IsStaleTemp(std::string_view suffix)
{
    std::vector<std::string_view> fields;
    while (true) {
        const std::size_t dash = suffix.find('-');
        fields.push_back(suffix.substr(0, dash));
        if (dash == std::string_view::npos)
            break;
        suffix.remove_prefix(dash + 1);
    }
    if (fields.size() < 2 || fields.size() > 3)
        return false;
    for (std::string_view field : fields) {
        if (!AllDigits(field) || field.size() > 20)
            return false;
    }
    const std::string pid(fields[0]);
    const long long pidValue = std::atoll(pid.c_str());
    if (pidValue <= 0 || pidValue > 0x7FFFFFFF)
        return false;
    if (::kill(pid_t(pidValue), 0) != 0 && errno == ESRCH)
        return true;
    return fields.size() == 3 && ProcessStart(pid) != fields[1];
}

// Removes what writers of filePath that died before their rename left. Runs
// under the cross-process lock of the file, so no live writer is between
// creating its temporary file and renaming it.
void RemoveStaleTemps(const std::string& filePath)
{
    const std::size_t slash = filePath.rfind('/');
    const std::string folder = filePath.substr(0, slash);
    const std::string prefix = filePath.substr(slash + 1) + ".tmp-";
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0
            && IsStaleTemp(std::string_view(name).substr(prefix.size())))
            ::unlink((folder + '/' + name).c_str());
    }
}

std::atomic<regstore::BeforeRenameHook>& BeforeRename()
{
    static std::atomic<regstore::BeforeRenameHook> hook{nullptr};
    return hook;
}

RegKey* Walk(RegKey& root, const std::vector<std::u16string>& parts)
{
    RegKey* key = &root;
    for (const std::u16string& part : parts) {
        key = key->Find(part);
        if (!key)
            return nullptr;
    }
    return key;
}

}  // namespace

struct CRegStore::StoreFile {
    bool loaded = false;
    FileSig sig;
    RegKey root;
    // The file on disk could not be read in full; keep it before replacing it.
    bool keepOriginal = false;
};

CRegStore& CRegStore::Instance()
{
    static CRegStore store;
    return store;
}

CRegStore::CRegStore() = default;
CRegStore::~CRegStore() = default;

std::string CRegStore::Folder()
{
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.config";
    struct passwd pw {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(::getuid(), &pw, buffer, sizeof buffer, &found) == 0 && found && pw.pw_dir)
        return std::string(pw.pw_dir) + "/.config";
    return "/tmp/.config";
}

CRegStore::StoreFile& CRegStore::Load(const std::string& filePath)
{
    std::unique_ptr<StoreFile>& slot = m_files[filePath];
    if (!slot)
        slot = std::make_unique<StoreFile>();
    StoreFile& file = *slot;
    const FileSig sig = StatSig(filePath);
    if (file.loaded && sig == file.sig)
        return file;
    file.root = RegKey();
    file.sig = sig;
    file.loaded = true;
    m_changes.fetch_add(1, std::memory_order_acq_rel);
    file.keepOriginal = false;
    if (!sig.exists)
        return file;
    std::string text;
    bool tooLarge = false;
    if (!ReadWholeFile(filePath, &text, &tooLarge)) {
        file.keepOriginal = true;
        return file;
    }
    int badLines = 0;
    regtree::ParseText(text, file.root, &badLines);
    file.keepOriginal = badLines > 0;
    return file;
}

bool CRegStore::Save(const std::string& filePath, StoreFile& file)
{
    if (file.keepOriginal && StatSig(filePath).exists) {
        // A hard link keeps the damaged original under a new name at no cost;
        // without it the original would be lost, so the write is refused.
        bool kept = false;
        for (int n = 1; n < 1000 && !kept; ++n) {
            const std::string backup = filePath + ".bad-" + std::to_string(n);
            if (::link(filePath.c_str(), backup.c_str()) == 0)
                kept = true;
            else if (errno != EEXIST)
                break;
        }
        if (!kept)
            return false;
    }
    file.keepOriginal = false;
    RemoveStaleTemps(filePath);
    const std::string text = regtree::WriteText(file.root);
    // A name that is taken (left by a process that shared this pid and start
    // time, or made by anyone else) is passed over for the next one.
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = TempName(filePath, ++TempCounter());
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, text) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (written && closed) {
        if (const regstore::BeforeRenameHook hook = BeforeRename())
            hook(temp);
    }
    if (!written || !closed || ::rename(temp.c_str(), filePath.c_str()) != 0) {
        ::unlink(temp.c_str());
        return false;
    }
    file.sig = StatSig(filePath);
    return true;
}

// Runs one change on the tree of the file that holds the key, under the
// process-wide and the cross-process lock, after re-reading the file when it
// changed, and writes the file when the change did something. When the write
// fails the tree is dropped, so the next call sees what is really on disk.
template <class Change>
LONG CRegStore::Mutate(const std::vector<std::u16string>& parts, Change&& change)
{
    const std::string folder = Folder();
    if (!MakeFolders(folder))
        return ERROR_CANTWRITE;
    const std::string filePath = FileFor(folder, parts);
    FileLock lock(filePath);
    if (!lock.Held())
        return ERROR_CANTWRITE;
    StoreFile& file = Load(filePath);
    bool changed = false;
    const LONG result = change(file.root, &changed);
    if (result != ERROR_SUCCESS || !changed)
        return result;
    m_changes.fetch_add(1, std::memory_order_acq_rel);
    if (!Save(filePath, file)) {
        file.loaded = false;
        return ERROR_CANTWRITE;
    }
    return ERROR_SUCCESS;
}

LONG CRegStore::CreateKey(LPCTSTR path, bool* created)
{
    if (created)
        *created = false;
    std::vector<std::u16string> parts;
    if (!regtree::SplitPath(View(path), &parts))
        return ERROR_BAD_PATHNAME;
    if (IsVirtualKey(parts))
        return ERROR_SUCCESS;
    std::lock_guard guard(m_lock);
    return Mutate(parts, [&](RegKey& root, bool* changed) {
        RegKey* key = &root;
        bool levelCreated = false;
        for (const std::u16string& part : parts) {
            key = key->FindOrCreate(part, &levelCreated);
            *changed = *changed || levelCreated;
        }
        if (created)
            *created = levelCreated;
        return ERROR_SUCCESS;
    });
}

bool CRegStore::KeyExists(LPCTSTR path)
{
    std::vector<std::u16string> parts;
    if (!regtree::SplitPath(View(path), &parts))
        return false;
    if (IsVirtualKey(parts))
        return true;
    std::lock_guard guard(m_lock);
    return Walk(Load(FileFor(Folder(), parts)).root, parts) != nullptr;
}

LONG CRegStore::DeleteKey(LPCTSTR path, bool recursive)
{
    std::vector<std::u16string> parts;
    if (!regtree::SplitPath(View(path), &parts))
        return ERROR_BAD_PATHNAME;
    if (IsVirtualKey(parts))
        return ERROR_ACCESS_DENIED;
    std::lock_guard guard(m_lock);
    return Mutate(parts, [&](RegKey& root, bool* changed) {
        const std::vector<std::u16string> parentParts(parts.begin(), parts.end() - 1);
        RegKey* parent = Walk(root, parentParts);
        RegKey* key = parent ? parent->Find(parts.back()) : nullptr;
        if (!key)
            return ERROR_FILE_NOT_FOUND;
        if (!recursive && !key->subkeys.empty())
            return ERROR_ACCESS_DENIED;
        parent->subkeys.erase(regtree::FoldName(parts.back()));
        *changed = true;
        return ERROR_SUCCESS;
    });
}

LONG CRegStore::SetValue(LPCTSTR path, LPCTSTR name, DWORD type, const void* data, std::size_t size,
                         bool createKey)
{
    std::vector<std::u16string> parts;
    if (!regtree::SplitPath(View(path), &parts))
        return ERROR_BAD_PATHNAME;
    const std::u16string valueName = View(name);
    if (valueName.size() > regtree::kMaxValueNameLength || size > regtree::kMaxValueBytes
        || (size > 0 && !data))
        return ERROR_INVALID_PARAMETER;
    const BYTE* bytes = static_cast<const BYTE*>(data);
    const bool mayCreate = createKey || IsVirtualKey(parts);
    std::lock_guard guard(m_lock);
    return Mutate(parts, [&](RegKey& root, bool* changed) {
        RegKey* key = &root;
        for (const std::u16string& part : parts) {
            bool levelCreated = false;
            key = mayCreate ? key->FindOrCreate(part, &levelCreated) : key->Find(part);
            if (!key)
                return ERROR_FILE_NOT_FOUND;
            *changed = *changed || levelCreated;
        }
        RegValue* value = key->FindValue(valueName);
        if (value && value->type == type && value->data.size() == size
            && (size == 0 || std::memcmp(value->data.data(), bytes, size) == 0))
            return ERROR_SUCCESS;
        if (!value) {
            key->values.push_back(RegValue{valueName, type, {}});
            value = &key->values.back();
        }
        value->type = type;
        value->data.assign(bytes, bytes + size);
        *changed = true;
        return ERROR_SUCCESS;
    });
}

LONG CRegStore::QueryValue(LPCTSTR path, LPCTSTR name, DWORD* type, std::vector<BYTE>* data)
{
    std::vector<std::u16string> parts;
    if (!regtree::SplitPath(View(path), &parts))
        return ERROR_BAD_PATHNAME;
    std::lock_guard guard(m_lock);
    RegKey* key = Walk(Load(FileFor(Folder(), parts)).root, parts);
    RegValue* value = key ? key->FindValue(View(name)) : nullptr;
    if (!value)
        return ERROR_FILE_NOT_FOUND;
    if (type)
        *type = value->type;
    if (data)
        *data = value->data;
    return ERROR_SUCCESS;
}

LONG CRegStore::DeleteValue(LPCTSTR path, LPCTSTR name)
{
    std::vector<std::u16string> parts;
    if (!regtree::SplitPath(View(path), &parts))
        return ERROR_BAD_PATHNAME;
    std::lock_guard guard(m_lock);
    return Mutate(parts, [&](RegKey& root, bool* changed) {
        RegKey* key = Walk(root, parts);
        if (!key || !key->EraseValue(View(name)))
            return ERROR_FILE_NOT_FOUND;
        *changed = true;
        return ERROR_SUCCESS;
    });
}

// The maker keys below "Software" are spread over the maker files; each file
// is read (when it changed) to learn the spelling of its maker key.
void CRegStore::AddMakerKeys(std::map<std::u16string, std::u16string>* names)
{
    const std::string folder = Folder();
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string fileName = it->path().filename().string();
        if (fileName.size() <= std::strlen(kFileSuffix) || fileName == kRootFileName
            || !fileName.ends_with(kFileSuffix) || fileName[0] == '.')
            continue;
        RegKey& root = Load(folder + '/' + fileName).root;
        for (const auto& [folded, top] : root.subkeys) {
            if (folded != u"SOFTWARE")
                continue;
            for (const auto& [makerFolded, maker] : top->subkeys)
                names->emplace(makerFolded, maker->name);
        }
    }
}

LONG CRegStore::EnumKeys(LPCTSTR path, std::vector<std::u16string>* names)
{
    names->clear();
    std::vector<std::u16string> parts;
    if (!regtree::SplitPath(View(path), &parts))
        return ERROR_BAD_PATHNAME;
    std::lock_guard guard(m_lock);
    RegKey* key = Walk(Load(FileFor(Folder(), parts)).root, parts);
    if (!key && !IsVirtualKey(parts))
        return ERROR_FILE_NOT_FOUND;
    std::map<std::u16string, std::u16string> sorted;  // folded name -> spelling
    if (key) {
        for (const auto& [folded, child] : key->subkeys)
            sorted.emplace(folded, child->name);
    }
    if (parts.empty())
        sorted.emplace(u"SOFTWARE", u"Software");
    else if (IsVirtualKey(parts))
        AddMakerKeys(&sorted);
    for (auto& [folded, name] : sorted)
        names->push_back(std::move(name));
    return ERROR_SUCCESS;
}

LONG CRegStore::EnumValues(LPCTSTR path, std::vector<CRegValueInfo>* values)
{
    values->clear();
    std::vector<std::u16string> parts;
    if (!regtree::SplitPath(View(path), &parts))
        return ERROR_BAD_PATHNAME;
    std::lock_guard guard(m_lock);
    RegKey* key = Walk(Load(FileFor(Folder(), parts)).root, parts);
    if (!key)
        return IsVirtualKey(parts) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    for (const RegValue& v : key->values)
        values->push_back(CRegValueInfo{v.name, v.type, v.data});
    return ERROR_SUCCESS;
}

LONG CRegStore::SetString(LPCTSTR path, LPCTSTR name, LPCTSTR text)
{
    std::vector<BYTE> bytes;
    for (char16_t c : View(text)) {
        bytes.push_back(BYTE(c & 0xFF));
        bytes.push_back(BYTE(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return SetValue(path, name, REG_SZ, bytes.data(), bytes.size());
}

LONG CRegStore::GetString(LPCTSTR path, LPCTSTR name, std::u16string* text)
{
    DWORD type = 0;
    std::vector<BYTE> bytes;
    const LONG result = QueryValue(path, name, &type, &bytes);
    if (result != ERROR_SUCCESS)
        return result;
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return ERROR_FILE_NOT_FOUND;
    text->clear();
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t c = char16_t(bytes[i] | (bytes[i + 1] << 8));
        if (c == 0)
            break;
        text->push_back(c);
    }
    return ERROR_SUCCESS;
}

LONG CRegStore::GetString(LPCTSTR path, LPCTSTR name, CString* text)
{
    std::u16string value;
    const LONG result = GetString(path, name, &value);
    if (result == ERROR_SUCCESS)
        *text = std::move(value);
    return result;
}

LONG CRegStore::SetBinary(LPCTSTR path, LPCTSTR name, const void* data, std::size_t size)
{
    return SetValue(path, name, REG_BINARY, data, size);
}

LONG CRegStore::GetBinary(LPCTSTR path, LPCTSTR name, std::vector<BYTE>* data)
{
    return QueryValue(path, name, nullptr, data);
}

LONG CRegStore::SetDword(LPCTSTR path, LPCTSTR name, DWORD value)
{
    const BYTE bytes[4] = {BYTE(value), BYTE(value >> 8), BYTE(value >> 16), BYTE(value >> 24)};
    return SetValue(path, name, REG_DWORD, bytes, sizeof bytes);
}

LONG CRegStore::GetDword(LPCTSTR path, LPCTSTR name, DWORD* value)
{
    DWORD type = 0;
    std::vector<BYTE> bytes;
    const LONG result = QueryValue(path, name, &type, &bytes);
    if (result != ERROR_SUCCESS)
        return result;
    if (type != REG_DWORD || bytes.size() != 4)
        return ERROR_FILE_NOT_FOUND;
    *value = DWORD(bytes[0]) | DWORD(bytes[1]) << 8 | DWORD(bytes[2]) << 16 | DWORD(bytes[3]) << 24;
    return ERROR_SUCCESS;
}

namespace {

// Pass numbers are unique across threads, so a value kept in one thread's
// pass is never taken for another thread's.
std::atomic<std::uint64_t> g_lastPass{0};
thread_local std::uint64_t t_pass = 0;

}  // namespace

void CRegStore::BeginReadPass()
{
    t_pass = g_lastPass.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::uint64_t CRegStore::CurrentReadPass()
{
    return t_pass;
}

namespace regstore {

void SetBeforeRenameHook(BeforeRenameHook hook)
{
    BeforeRename() = hook;
}

std::string NextTempName(const std::string& filePath)
{
    return TempName(filePath, TempCounter() + 1);
}

}  // namespace regstore
