/*
 * Answers registry calls out of the store behind CRegStore. A handle is turned into a key path,
 * the path is joined with a sub-key if one is given, and the store is asked about the result. The
 * handles live in one mutex-guarded table; calls copy path and access out of it, so a key can
 * disappear from the store while a handle to it stays open. For that reason the store's "not
 * found" is often translated to ERROR_KEY_DELETED when it concerns the handle's own key. A handle
 * made by opening or creating a key lives until RegCloseKey.
 */
#include "platform/registry/WinReg.h"

#include "platform/registry/CRegStore.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>

// An open key: the path below HKEY_CURRENT_USER and the access it was opened with.
struct HKEY__ {
    std::u16string path;
    // Kept as the caller asked for it. RegSetValueEx and RegDeleteValue test KEY_SET_VALUE in it
    // before they touch the store.
    REGSAM access = 0;
};

namespace {

// Every handle handed out and not yet closed, so that a stale or foreign
// handle is refused instead of being dereferenced.
class HandleTable {
public:
    HKEY Add(std::u16string path, REGSAM access)
    {
        // The address of this object is the handle value. It is allocated before the lock is
        // taken, so the mutex covers just the insertion.
        HKEY key = new HKEY__{std::move(path), access};
        std::lock_guard guard(m_lock);
        m_live.insert(key);
        return key;
    }
    bool Remove(HKEY key)
    {
        std::lock_guard guard(m_lock);
        // The set decides ownership: a pointer not found in it is neither read nor freed, so
        // closing a handle twice in a row reports failure instead of deleting it again.
        if (m_live.erase(key) == 0)
            return false;
        delete key;
        return true;
    }
    // Copies out what a call needs, so a concurrent close cannot pull the
    // handle away while it is in use.
    bool Lookup(HKEY key, std::u16string* path, REGSAM* access)
    {
        std::lock_guard guard(m_lock);
        // The search compares pointer values without following them; the object is read only once
        // it is known to be live.
        if (!m_live.count(key))
            return false;
        *path = key->path;
        *access = key->access;
        return true;
    }

private:
    std::mutex m_lock;  // guards m_live
    std::unordered_set<HKEY> m_live;
};

HandleTable& Handles()
{
    // Built on first use, which C++ makes thread-safe, so there is no dependence on the order in
    // which static objects start.
    static HandleTable table;
    return table;
}

// Other stands for the two machine-wide roots, which are valid handles without content here;
// Invalid is a handle that is not in the table.
enum class Root { User, Other, Invalid };

// Resolves a handle to its key path; HKEY_CURRENT_USER is the empty path.
Root Resolve(HKEY key, std::u16string* path, REGSAM* access)
{
    // The predefined keys are fixed numbers cast to pointers and have no table entry, so they must
    // be recognised before the lookup, which would refuse them.
    if (key == HKEY_CURRENT_USER) {
        path->clear();
        *access = KEY_ALL_ACCESS;
        return Root::User;
    }
    if (key == HKEY_LOCAL_MACHINE || key == HKEY_CLASSES_ROOT)
        return Root::Other;
    return Handles().Lookup(key, path, access) ? Root::User : Root::Invalid;
}

// ERROR_SUCCESS with the key's path, ERROR_INVALID_HANDLE, or otherRootCode
// for the machine-wide roots, which hold nothing here.
LONG PathOf(HKEY key, LONG otherRootCode, std::u16string* path, REGSAM* access)
{
    switch (Resolve(key, path, access)) {
    case Root::Invalid:
        return ERROR_INVALID_HANDLE;
    case Root::Other:
        // Each caller picks its own meaning for an empty root: opening and querying pass
        // ERROR_FILE_NOT_FOUND, enumeration passes ERROR_NO_MORE_ITEMS, and creating, writing and
        // deleting pass ERROR_ACCESS_DENIED. The path and access outputs are not set in this case.
        return otherRootCode;
    case Root::User:
        break;
    }
    return ERROR_SUCCESS;
}

std::u16string Join(const std::u16string& base, LPCTSTR sub)
{
    // A null or empty sub-key means the base key itself.
    if (!sub || !*sub)
        return base;
    // Below HKEY_CURRENT_USER the base is empty and must not add a separator, as a leading
    // backslash would make an empty component. So "" and "App" give "App", while "Soft" and "App"
    // give "Soft\App".
    if (base.empty())
        return sub;
    return base + u'\\' + sub;
}

// An operation on the handle's own key that found nothing: the value is
// missing, or the key itself has gone since the handle was opened.
LONG MissingCode(const std::u16string& path)
{
    return CRegStore::Instance().KeyExists(path.c_str()) ? ERROR_FILE_NOT_FOUND : ERROR_KEY_DELETED;
}

LONG CopyName(const std::u16string& name, LPTSTR buffer, LPDWORD length)
{
    if (!buffer || !length)
        return ERROR_INVALID_PARAMETER;
    // Equality fails too, because the NUL needs a place: "Run" has 3 units, so a length of 3 is
    // refused and 4 is enough. On refusal the buffer and *length stay as they were.
    if (*length <= name.size()) {
        return ERROR_MORE_DATA;
    }
    std::copy(name.begin(), name.end(), buffer);
    buffer[name.size()] = 0;
    *length = DWORD(name.size());
    return ERROR_SUCCESS;
}

// The data half of RegQueryValueEx and RegEnumValue.
LONG CopyData(const std::vector<BYTE>& bytes, LPBYTE data, LPDWORD size)
{
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    // With neither a buffer nor a size the caller wants no data, for example just the type.
    if (!size)
        return ERROR_SUCCESS;
    const DWORD needed = DWORD(bytes.size());
    // A null buffer passes this test and gets the size below. Six bytes for a buffer of four set
    // *size to 6 and copy nothing, so the caller can retry.
    if (data && *size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (data && needed)
        std::memcpy(data, bytes.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

}  // namespace

LONG RegCreateKeyEx(HKEY key, LPCTSTR subKey, DWORD, LPTSTR, DWORD, REGSAM access, const void*,
                    PHKEY result, LPDWORD disposition)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::u16string base;
    REGSAM parentAccess = 0;
    if (const LONG rc = PathOf(key, ERROR_ACCESS_DENIED, &base, &parentAccess); rc != ERROR_SUCCESS)
        return rc;
    // A handle whose key was deleted cannot serve as a parent. HKEY_CURRENT_USER has the empty
    // path and needs no test.
    if (!base.empty() && !CRegStore::Instance().KeyExists(base.c_str()))
        return ERROR_KEY_DELETED;
    const std::u16string path = Join(base, subKey);
    bool created = false;
    const LONG rc = CRegStore::Instance().CreateKey(path.c_str(), &created);
    if (rc != ERROR_SUCCESS)
        return rc;
    // Reached only on success, so a failed call leaves *result null and adds no handle. The new
    // handle carries the access asked for here, not the parent's.
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = Handles().Add(path, access);
    return ERROR_SUCCESS;
}

LONG RegOpenKeyEx(HKEY key, LPCTSTR subKey, DWORD, REGSAM access, PHKEY result)
{
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    std::u16string base;
    REGSAM parentAccess = 0;
    if (const LONG rc = PathOf(key, ERROR_FILE_NOT_FOUND, &base, &parentAccess); rc != ERROR_SUCCESS)
        return rc;
    const std::u16string path = Join(base, subKey);
    // One test covers a missing sub-key and a parent that has gone; both read as not found.
    if (!CRegStore::Instance().KeyExists(path.c_str()))
        return ERROR_FILE_NOT_FOUND;
    *result = Handles().Add(path, access);
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key)
{
    // These roots have no table entry to remove, so closing them succeeds without effect.
    if (key == HKEY_CURRENT_USER || key == HKEY_LOCAL_MACHINE || key == HKEY_CLASSES_ROOT)
        return ERROR_SUCCESS;
    return Handles().Remove(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG RegQueryValueEx(HKEY key, LPCTSTR valueName, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    std::u16string path;
    REGSAM access = 0;
    if (const LONG rc = PathOf(key, ERROR_FILE_NOT_FOUND, &path, &access); rc != ERROR_SUCCESS)
        return rc;
    if (data && !dataSize)
        return ERROR_INVALID_PARAMETER;
    DWORD valueType = 0;
    std::vector<BYTE> bytes;
    if (CRegStore::Instance().QueryValue(path.c_str(), valueName, &valueType, &bytes) != ERROR_SUCCESS)
        return MissingCode(path);
    // Set before the data is copied, so a size query or ERROR_MORE_DATA still reports the type.
    if (type)
        *type = valueType;
    return CopyData(bytes, data, dataSize);
}

LONG RegSetValueEx(HKEY key, LPCTSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD dataSize)
{
    std::u16string path;
    REGSAM access = 0;
    if (const LONG rc = PathOf(key, ERROR_ACCESS_DENIED, &path, &access); rc != ERROR_SUCCESS)
        return rc;
    // HKEY_CURRENT_USER resolves to KEY_ALL_ACCESS and passes; a handle opened with KEY_READ
    // (0x20019) lacks bit 0x0002 and is refused.
    if (!(access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    const LONG rc = CRegStore::Instance().SetValue(path.c_str(), valueName, type, data, dataSize, false);
    return rc == ERROR_FILE_NOT_FOUND ? ERROR_KEY_DELETED : rc;
}

LONG RegDeleteValue(HKEY key, LPCTSTR valueName)
{
    std::u16string path;
    REGSAM access = 0;
    if (const LONG rc = PathOf(key, ERROR_ACCESS_DENIED, &path, &access); rc != ERROR_SUCCESS)
        return rc;
    if (!(access & KEY_SET_VALUE))
        return ERROR_ACCESS_DENIED;
    const LONG rc = CRegStore::Instance().DeleteValue(path.c_str(), valueName);
    // Not found may mean the value or the whole key here, so MissingCode asks the store which of
    // them is gone.
    return rc == ERROR_FILE_NOT_FOUND ? MissingCode(path) : rc;
}

namespace {

LONG DeleteBelow(HKEY key, LPCTSTR subKey, bool recursive)
{
    std::u16string base;
    REGSAM access = 0;
    if (const LONG rc = PathOf(key, ERROR_ACCESS_DENIED, &base, &access); rc != ERROR_SUCCESS)
        return rc;
    CRegStore& store = CRegStore::Instance();
    if (subKey && *subKey)
        return store.DeleteKey(Join(base, subKey).c_str(), recursive);
    // RegDeleteKey must name a sub-key; without one the call is refused and the handle's own key
    // stays.
    if (!recursive)
        return ERROR_BAD_PATHNAME;
    // RegDeleteTree with no sub-key empties the key but keeps it.
    std::vector<std::u16string> children;
    LONG rc = store.EnumKeys(base.c_str(), &children);
    if (rc != ERROR_SUCCESS)
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_KEY_DELETED : rc;
    for (const std::u16string& child : children) {
        rc = store.DeleteKey(Join(base, child.c_str()).c_str(), true);
        // A child that is already gone counts as deleted. Another error ends the call, and what
        // was removed before it stays removed.
        if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
            return rc;
    }
    std::vector<CRegValueInfo> values;
    store.EnumValues(base.c_str(), &values);
    for (const CRegValueInfo& value : values) {
        rc = store.DeleteValue(base.c_str(), value.name.c_str());
        if (rc != ERROR_SUCCESS && rc != ERROR_FILE_NOT_FOUND)
            return rc;
    }
    return ERROR_SUCCESS;
}

}  // namespace

LONG RegDeleteKey(HKEY key, LPCTSTR subKey)
{
    return DeleteBelow(key, subKey, false);
}

LONG RegDeleteTree(HKEY key, LPCTSTR subKey)
{
    return DeleteBelow(key, subKey, true);
}

LONG RegEnumKeyEx(HKEY key, DWORD index, LPTSTR name, LPDWORD nameLength, LPDWORD, LPTSTR keyClass,
                  LPDWORD classLength, void*)
{
    std::u16string path;
    REGSAM access = 0;
    if (const LONG rc = PathOf(key, ERROR_NO_MORE_ITEMS, &path, &access); rc != ERROR_SUCCESS)
        return rc;
    std::vector<std::u16string> names;
    const LONG rc = CRegStore::Instance().EnumKeys(path.c_str(), &names);
    if (rc != ERROR_SUCCESS)
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_KEY_DELETED : rc;
    // The list is fetched anew on each call, so an index refers to the key's present content;
    // deleting entries while counting upwards shifts the later ones.
    if (index >= names.size())
        return ERROR_NO_MORE_ITEMS;
    if (keyClass && classLength && *classLength > 0)
        keyClass[0] = 0;
    if (classLength)
        *classLength = 0;
    return CopyName(names[index], name, nameLength);
}

LONG RegEnumValue(HKEY key, DWORD index, LPTSTR name, LPDWORD nameLength, LPDWORD, LPDWORD type,
                  LPBYTE data, LPDWORD dataSize)
{
    std::u16string path;
    REGSAM access = 0;
    if (const LONG rc = PathOf(key, ERROR_NO_MORE_ITEMS, &path, &access); rc != ERROR_SUCCESS)
        return rc;
    std::vector<CRegValueInfo> values;
    const LONG rc = CRegStore::Instance().EnumValues(path.c_str(), &values);
    if (rc != ERROR_SUCCESS)
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_KEY_DELETED : rc;
    if (index >= values.size())
        return ERROR_NO_MORE_ITEMS;
    const CRegValueInfo& value = values[index];
    // The name goes first: if it does not fit, type and data outputs are left untouched.
    const LONG nameRc = CopyName(value.name, name, nameLength);
    if (nameRc != ERROR_SUCCESS)
        return nameRc;
    if (type)
        *type = value.type;
    return CopyData(value.data, data, dataSize);
}

LONG RegQueryInfoKey(HKEY key, LPTSTR keyClass, LPDWORD classLength, LPDWORD, LPDWORD subKeys,
                     LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                     LPDWORD maxValueNameLength, LPDWORD maxValueLength, LPDWORD securityDescriptor,
                     void*)
{
    std::u16string path;
    REGSAM access = 0;
    if (const LONG rc = PathOf(key, ERROR_FILE_NOT_FOUND, &path, &access); rc != ERROR_SUCCESS)
        return rc;
    CRegStore& store = CRegStore::Instance();
    std::vector<std::u16string> names;
    std::vector<CRegValueInfo> entries;
    LONG rc = store.EnumKeys(path.c_str(), &names);
    if (rc == ERROR_SUCCESS)
        rc = store.EnumValues(path.c_str(), &entries);
    if (rc != ERROR_SUCCESS)
        return rc == ERROR_FILE_NOT_FOUND ? ERROR_KEY_DELETED : rc;
    if (keyClass && classLength && *classLength > 0)
        keyClass[0] = 0;
    if (classLength)
        *classLength = 0;
    if (maxClassLength)
        *maxClassLength = 0;
    if (securityDescriptor)
        *securityDescriptor = 0;
    if (subKeys)
        *subKeys = DWORD(names.size());
    if (values)
        *values = DWORD(entries.size());
    // An empty key reports 0 for each maximum. Name lengths are in UTF-16 units without the NUL,
    // data lengths in bytes: "Run" and "Setup" give 5, and the enumeration buffer then needs 6.
    DWORD longestKey = 0, longestName = 0, longestData = 0;
    for (const std::u16string& n : names)
        longestKey = std::max(longestKey, DWORD(n.size()));
    for (const CRegValueInfo& v : entries) {
        longestName = std::max(longestName, DWORD(v.name.size()));
        longestData = std::max(longestData, DWORD(v.data.size()));
    }
    if (maxSubKeyLength)
        *maxSubKeyLength = longestKey;
    if (maxValueNameLength)
        *maxValueNameLength = longestName;
    if (maxValueLength)
        *maxValueLength = longestData;
    return ERROR_SUCCESS;
}
