/*
 * Exercises the registry calls against a store in a private home. The first test follows one key
 * from creation to deletion, using several handles to the same tree, and its steps build on each
 * other: later counts, indexes and errors depend on what was written or deleted before. The second
 * test collects the error codes of calls that must fail and checks that no handle came out of
 * them.
 */
#include "platform/registry/WinReg.h"

#include "tests/platform/registry/RegTestHome.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

class WinRegTest : public RegTestHome {};

// Gives string data as the registry holds it: low byte first, with a two-byte terminator. "30.0"
// becomes 4 * 2 + 2 = 10 bytes.
std::vector<BYTE> Utf16Bytes(std::u16string_view text)
{
    std::vector<BYTE> bytes;
    for (char16_t c : text) {
        bytes.push_back(BYTE(c));
        bytes.push_back(BYTE(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

// The length goes in as the room in the buffer, terminator included, and comes back as the
// characters written without it. On failure the name is empty and rc tells why, so callers check
// rc to tell the end of the list from a name.
std::u16string EnumKeyName(HKEY key, DWORD index, LONG* rc)
{
    char16_t name[256] = {};
    DWORD length = 256;
    *rc = RegEnumKeyEx(key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
    return std::u16string(name, *rc == ERROR_SUCCESS ? length : 0);
}

}  // namespace

// The road the settings code takes: create the key, write, size-probe, read,
// enumerate, delete; then the same key through a second handle.
TEST_F(WinRegTest, CreateWriteReadEnumerateDelete)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Mirolan\\Thornquaile\\Settings", 0, nullptr,
                             REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    // This can only hold because the fixture starts each test with an empty home.
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);

    const std::vector<BYTE> text = Utf16Bytes(u"30.0");
    ASSERT_EQ(RegSetValueEx(key, u"MenuDelay", 0, REG_SZ, text.data(), DWORD(text.size())), ERROR_SUCCESS);
    const BYTE layout[] = {9, 0, 8};
    ASSERT_EQ(RegSetValueEx(key, u"Layout", 0, REG_BINARY, layout, sizeof layout), ERROR_SUCCESS);

    DWORD type = 0, size = 0;
    // With no data buffer the call only reports type and size. The lower-case name must find the
    // value written as MenuDelay.
    ASSERT_EQ(RegQueryValueEx(key, u"menudelay", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, text.size());
    std::vector<BYTE> buffer(size);
    DWORD small = 2;
    // Two bytes cannot hold the ten of the value. The call fails, but it replaces the 2 in small
    // with the size needed, so a caller can grow its buffer and retry.
    EXPECT_EQ(RegQueryValueEx(key, u"MenuDelay", nullptr, nullptr, buffer.data(), &small), ERROR_MORE_DATA);
    EXPECT_EQ(small, text.size());
    ASSERT_EQ(RegQueryValueEx(key, u"MenuDelay", nullptr, nullptr, buffer.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(buffer, text);
    EXPECT_EQ(RegQueryValueEx(key, u"Missing", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);

    char16_t name[64];
    DWORD nameLength = 64;
    BYTE data[16];
    DWORD dataSize = sizeof data;
    // Values are listed in the order they were written: MenuDelay is 0 and Layout is 1, although
    // Layout sorts first by name.
    ASSERT_EQ(RegEnumValue(key, 1, name, &nameLength, nullptr, &type, data, &dataSize), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name, nameLength), u"Layout");
    EXPECT_EQ(type, REG_BINARY);
    EXPECT_EQ(std::vector<BYTE>(data, data + dataSize), std::vector<BYTE>(layout, layout + 3));
    // The last call left the length of "Layout", 6, in here, so the room has to be set again
    // before each call.
    nameLength = 64;
    EXPECT_EQ(RegEnumValue(key, 2, name, &nameLength, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
    // Room for three characters is too little for the nine of MenuDelay.
    nameLength = 3;
    EXPECT_EQ(RegEnumValue(key, 0, name, &nameLength, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    HKEY maker = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Mirolan", 0, KEY_READ, &maker), ERROR_SUCCESS);
    HKEY sub = nullptr;
    // The parent handle was opened for reading only, yet a sub-key can be created through it; the
    // access asked for here belongs to the new handle.
    ASSERT_EQ(RegCreateKeyEx(maker, u"Thornquaile\\Recent File List", 0, nullptr, 0, KEY_WRITE, nullptr, &sub,
                             &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(sub), ERROR_SUCCESS);
    LONG rc = 0;
    HKEY app = nullptr;
    ASSERT_EQ(RegOpenKeyEx(maker, u"Thornquaile", 0, KEY_READ, &app), ERROR_SUCCESS);
    // Sub-keys come sorted by name, unlike values: this one was created after Settings but is
    // listed first.
    EXPECT_EQ(EnumKeyName(app, 0, &rc), u"Recent File List");
    EXPECT_EQ(EnumKeyName(app, 1, &rc), u"Settings");
    EXPECT_EQ(EnumKeyName(app, 2, &rc), u"");
    EXPECT_EQ(rc, ERROR_NO_MORE_ITEMS);
    DWORD subKeys = 0, values = 0, longestValue = 0;
    ASSERT_EQ(RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr,
                              &longestValue, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 0u);
    EXPECT_EQ(values, 2u);
    // The longest data is the ten bytes of MenuDelay, against three for Layout.
    EXPECT_EQ(longestValue, text.size());

    EXPECT_EQ(RegDeleteValue(key, u"Layout"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key, u"Layout"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKey(maker, u"Thornquaile"), ERROR_ACCESS_DENIED) << "it still has sub-keys";
    // This removes Settings while key is still open on it, which sets up the checks that follow.
    EXPECT_EQ(RegDeleteTree(maker, u"Thornquaile"), ERROR_SUCCESS);
    // The handle outlives its key: reads and writes report the deletion, but the handle must still
    // be closed, and closing it succeeds.
    EXPECT_EQ(RegQueryValueEx(key, u"MenuDelay", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
    EXPECT_EQ(RegSetValueEx(key, u"MenuDelay", 0, REG_SZ, text.data(), DWORD(text.size())), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(app), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(maker), ERROR_SUCCESS);
}

TEST_F(WinRegTest, RefusesWhatItCannotDo)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\Mirolan", 0, nullptr, 0, KEY_READ, nullptr, &key,
                             nullptr),
              ERROR_SUCCESS);
    // The calls below share these: none receives any handle that should not be made, and the
    // address of size stands in for a handle that no call returned.
    const BYTE one[] = {1};
    HKEY none = nullptr;
    DWORD size = 0;
    BYTE buffer[4] = {};
    struct Row {
        const char* name;
        LONG got;
        LONG expected;
    };
    // The calls run in order while this array is being filled, so the loop below only compares
    // stored results. The delete row expects the access error although no value x exists, so
    // access is checked before the name is looked up.
    const Row rows[] = {
        {"write through a read-only handle", RegSetValueEx(key, u"x", 0, REG_BINARY, one, 1), ERROR_ACCESS_DENIED},
        {"delete through a read-only handle", RegDeleteValue(key, u"x"), ERROR_ACCESS_DENIED},
        {"open a missing key", RegOpenKeyEx(HKEY_CURRENT_USER, u"Software\\Nobody", 0, KEY_READ, &none),
         ERROR_FILE_NOT_FOUND},
        {"open below the machine root", RegOpenKeyEx(HKEY_LOCAL_MACHINE, u"Software", 0, KEY_READ, &none),
         ERROR_FILE_NOT_FOUND},
        {"create below the machine root",
         RegCreateKeyEx(HKEY_LOCAL_MACHINE, u"Software\\X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &none, nullptr),
         ERROR_ACCESS_DENIED},
        {"empty path component",
         RegCreateKeyEx(HKEY_CURRENT_USER, u"Software\\\\X", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &none, nullptr),
         ERROR_BAD_PATHNAME},
        {"no place for the handle", RegOpenKeyEx(HKEY_CURRENT_USER, u"Software", 0, KEY_READ, nullptr),
         ERROR_INVALID_PARAMETER},
        {"data without a size", RegQueryValueEx(HKEY_CURRENT_USER, u"x", nullptr, nullptr, buffer, nullptr),
         ERROR_INVALID_PARAMETER},
        {"a handle never opened", RegQueryValueEx(reinterpret_cast<HKEY>(&size), u"x", nullptr, nullptr, nullptr, &size),
         ERROR_INVALID_HANDLE},
        {"delete the Software key", RegDeleteTree(HKEY_CURRENT_USER, u"Software"), ERROR_ACCESS_DENIED},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.got, row.expected);
    }
    // Four of the rows pass this variable, and none of those failed calls may have stored a handle
    // in it.
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE) << "a closed handle is refused, not reused";
}
