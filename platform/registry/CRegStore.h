#pragma once
// CRegStore: the per-user key/value store that stands in for HKEY_CURRENT_USER.
//
// How later code uses it: CGlobal reads and writes its settings and folder
// overrides as text values under "Software\Mirolan\<title>\Settings" (the store
// re-reads its file whenever another process has replaced it; CGlobal keeps what
// it read for one event-loop pass, see BeginReadPass); the window layer keeps docking layouts and window placement
// as binary values beside them; the recent-file list is four text values. Code
// written against the Win32 calls (RegOpenKeyEx, RegQueryValueEx, ...) reaches it
// through platform/registry/WinReg.h.
//
// Keys are backslash paths below HKEY_CURRENT_USER ("Software\Mirolan\Thornquaile"),
// compared without regard to case and stored with the spelling they were created
// with. Everything below "Software\<maker>" lives in one file per maker,
// "$XDG_CONFIG_HOME/<maker in lower case>.hkcu" (default folder ~/.config); keys
// outside "Software\<maker>" share "_root.hkcu". Every change rewrites its file
// atomically (temporary file "<file>.tmp-<pid>-<start time>-<n>", fsync, rename)
// under an advisory lock, after first re-reading the file, so two processes do
// not undo each other's changes; the temporary files of writers that died
// before their rename are removed by the next write. A file ends with a line
// holding its byte count and CRC-32, so a cut or damaged file is noticed. A
// damaged file is read as far as it can be (values after a damaged line only
// from the next whole key line on), and before it is first rewritten the
// damaged original is kept beside it as "<file>.bad-<n>".
//
// The root and "Software" always exist and cannot be deleted. All members are
// thread-safe. Results are Win32 error codes (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND,
// ...; see WinReg.h).

#include "platform/mfc/CString.h"
#include "platform/mfc/WinTypes.h"
#include "platform/registry/WinReg.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct CRegValueInfo {
    std::u16string name;
    DWORD type = 0;
    std::vector<BYTE> data;
};

class CRegStore {
public:
    // The one store of the process.
    static CRegStore& Instance();

    CRegStore();
    ~CRegStore();
    CRegStore(const CRegStore&) = delete;
    CRegStore& operator=(const CRegStore&) = delete;

    // Creates every missing level; *created tells whether the last level is new.
    LONG CreateKey(LPCTSTR path, bool* created = nullptr);
    bool KeyExists(LPCTSTR path);
    // Without recursive, a key that still has sub-keys is refused with
    // ERROR_ACCESS_DENIED, as RegDeleteKey does.
    LONG DeleteKey(LPCTSTR path, bool recursive);

    // A null or empty name is the key's default value. With createKey the key
    // path is created as needed; without it a missing key gives ERROR_FILE_NOT_FOUND.
    LONG SetValue(LPCTSTR path, LPCTSTR name, DWORD type, const void* data, std::size_t size,
                  bool createKey = true);
    LONG QueryValue(LPCTSTR path, LPCTSTR name, DWORD* type, std::vector<BYTE>* data);
    LONG DeleteValue(LPCTSTR path, LPCTSTR name);

    // Sub-key names sorted without regard to case; values in creation order.
    LONG EnumKeys(LPCTSTR path, std::vector<std::u16string>* names);
    LONG EnumValues(LPCTSTR path, std::vector<CRegValueInfo>* values);

    // Typed helpers. Text is stored as REG_SZ with its terminating NUL; reading
    // takes the text up to the first NUL and accepts REG_SZ and REG_EXPAND_SZ
    // (anything else is ERROR_FILE_NOT_FOUND, as if the text were absent).
    LONG SetString(LPCTSTR path, LPCTSTR name, LPCTSTR text);
    LONG GetString(LPCTSTR path, LPCTSTR name, std::u16string* text);
    LONG GetString(LPCTSTR path, LPCTSTR name, CString* text);
    LONG SetBinary(LPCTSTR path, LPCTSTR name, const void* data, std::size_t size);
    LONG GetBinary(LPCTSTR path, LPCTSTR name, std::vector<BYTE>* data);
    LONG SetDword(LPCTSTR path, LPCTSTR name, DWORD value);
    LONG GetDword(LPCTSTR path, LPCTSTR name, DWORD* value);

    // The folder that holds the store files: $XDG_CONFIG_HOME when it is an
    // absolute path, else $HOME/.config. Read from the environment on every call.
    static std::string Folder();

    // Counts the changes to what this store holds: each write through it and
    // each file read again because another process replaced it. A reader that
    // keeps values may keep them while the count stays.
    std::uint64_t ChangeCount() const { return m_changes.load(std::memory_order_acquire); }

    // Event-loop passes. A thread's event loop calls BeginReadPass each time it
    // runs; readers that keep values in memory may then answer from memory for
    // the rest of that thread's pass, so a change another process makes reaches
    // them from the next pass on, while this process's own writes (ChangeCount)
    // reach them at once. CurrentReadPass names the calling thread's pass: 0 on
    // a thread whose loop marks none, where such readers ask the store every time.
    static void BeginReadPass();
    static std::uint64_t CurrentReadPass();

private:
    struct StoreFile;
    StoreFile& Load(const std::string& filePath);
    bool Save(const std::string& filePath, StoreFile& file);
    template <class Change>
    LONG Mutate(const std::vector<std::u16string>& parts, Change&& change);
    void AddMakerKeys(std::map<std::u16string, std::u16string>* names);

    std::mutex m_lock;  // guards m_files, every tree in it, and the writing of the files
    std::map<std::string, std::unique_ptr<StoreFile>> m_files;  // by file path
    std::atomic<std::uint64_t> m_changes{0};
};
