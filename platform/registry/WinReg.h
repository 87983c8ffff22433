#pragma once
// The Win32-shaped registry calls the system's code is written against, over
// CRegStore (platform/registry/CRegStore.h).
//
// Only HKEY_CURRENT_USER holds anything: opening a key below HKEY_LOCAL_MACHINE
// or HKEY_CLASSES_ROOT finds nothing and creating one there is refused, so code
// that probes machine-wide settings falls back to its defaults. Handles are
// checked: a closed or unknown handle gives ERROR_INVALID_HANDLE instead of
// undefined behaviour, and a handle whose key was deleted gives ERROR_KEY_DELETED.
// Writing values through a handle needs KEY_SET_VALUE in the access it was
// opened with. Names and texts are UTF-16; REG_SZ data is UTF-16 little-endian
// bytes, its size counting the terminating NUL when the caller includes it.

#include "platform/mfc/WinTypes.h"

#include <cstdint>

struct HKEY__;
using HKEY = HKEY__*;
using PHKEY = HKEY*;
using REGSAM = DWORD;
using LPDWORD = DWORD*;
using LPBYTE = BYTE*;

// Macros, as the system's headers have them, so another layer that needs the
// same codes can test for them with #ifndef.
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(std::uintptr_t(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(std::uintptr_t(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(std::uintptr_t(0x80000002u)))

#ifndef ERROR_SUCCESS
#define ERROR_SUCCESS 0
#endif
#ifndef ERROR_FILE_NOT_FOUND
#define ERROR_FILE_NOT_FOUND 2
#endif
#ifndef ERROR_ACCESS_DENIED
#define ERROR_ACCESS_DENIED 5
#endif
#ifndef ERROR_INVALID_HANDLE
#define ERROR_INVALID_HANDLE 6
#endif
#ifndef ERROR_INVALID_PARAMETER
#define ERROR_INVALID_PARAMETER 87
#endif
#ifndef ERROR_BAD_PATHNAME
#define ERROR_BAD_PATHNAME 161
#endif
#ifndef ERROR_MORE_DATA
#define ERROR_MORE_DATA 234
#endif
#ifndef ERROR_NO_MORE_ITEMS
#define ERROR_NO_MORE_ITEMS 259
#endif
#ifndef ERROR_CANTWRITE
#define ERROR_CANTWRITE 1013
#endif
#ifndef ERROR_KEY_DELETED
#define ERROR_KEY_DELETED 1018
#endif

#define REG_NONE 0u
#define REG_SZ 1u
#define REG_EXPAND_SZ 2u
#define REG_BINARY 3u
#define REG_DWORD 4u
#define REG_MULTI_SZ 7u
#define REG_QWORD 11u

#define REG_OPTION_NON_VOLATILE 0u
#define REG_CREATED_NEW_KEY 1u
#define REG_OPENED_EXISTING_KEY 2u

#define KEY_QUERY_VALUE 0x0001u
#define KEY_SET_VALUE 0x0002u
#define KEY_CREATE_SUB_KEY 0x0004u
#define KEY_ENUMERATE_SUB_KEYS 0x0008u
#define KEY_NOTIFY 0x0010u
#define KEY_READ 0x20019u
#define KEY_WRITE 0x20006u
#define KEY_ALL_ACCESS 0xF003Fu

LONG RegCreateKeyEx(HKEY key, LPCTSTR subKey, DWORD reserved, LPTSTR keyClass, DWORD options,
                    REGSAM access, const void* security, PHKEY result, LPDWORD disposition);
LONG RegOpenKeyEx(HKEY key, LPCTSTR subKey, DWORD options, REGSAM access, PHKEY result);
LONG RegCloseKey(HKEY key);

// With data null, *dataSize receives the size. A buffer that is too small gives
// ERROR_MORE_DATA and the needed size; nothing is copied then.
LONG RegQueryValueEx(HKEY key, LPCTSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                     LPDWORD dataSize);
LONG RegSetValueEx(HKEY key, LPCTSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                   DWORD dataSize);
LONG RegDeleteValue(HKEY key, LPCTSTR valueName);

// RegDeleteKey refuses a key that has sub-keys (ERROR_ACCESS_DENIED);
// RegDeleteTree removes the key and everything below it (with subKey null or
// empty: everything below the key, which itself stays).
LONG RegDeleteKey(HKEY key, LPCTSTR subKey);
LONG RegDeleteTree(HKEY key, LPCTSTR subKey);

// Index-based enumeration; past the end gives ERROR_NO_MORE_ITEMS. *nameLength
// is the buffer size in UTF-16 units including the NUL on entry and the name's
// length without it on return. The class and last-write-time outputs are not
// kept by this store: class lengths come back 0 and the time is left untouched.
LONG RegEnumKeyEx(HKEY key, DWORD index, LPTSTR name, LPDWORD nameLength, LPDWORD reserved,
                  LPTSTR keyClass, LPDWORD classLength, void* lastWriteTime);
LONG RegEnumValue(HKEY key, DWORD index, LPTSTR name, LPDWORD nameLength, LPDWORD reserved,
                  LPDWORD type, LPBYTE data, LPDWORD dataSize);
LONG RegQueryInfoKey(HKEY key, LPTSTR keyClass, LPDWORD classLength, LPDWORD reserved,
                     LPDWORD subKeys, LPDWORD maxSubKeyLength, LPDWORD maxClassLength,
                     LPDWORD values, LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                     LPDWORD securityDescriptor, void* lastWriteTime);
