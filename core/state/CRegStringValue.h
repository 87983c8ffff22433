#pragma once
// One text value of the registry, named by a full path "key\...\value".

#include "platform/mfc/CString.h"
#include "platform/registry/WinReg.h"

class CRegStringValue {
public:
    /// Splits path into key and value name and reads the value once. A path
    /// without a backslash names a value directly below the root key. With
    /// alwaysRead, every Get reads the registry again.
    CRegStringValue(LPCTSTR path, LPCTSTR defaultText, bool alwaysRead = false,
                    HKEY root = HKEY_CURRENT_USER);

    /// The text last read; reads again when no read has succeeded yet or
    /// always-read is set.
    CString Get();
    /// Reads the registry now; the default text when the key or the value
    /// cannot be read (the value's type is not checked).
    CString Read();

    const CString& GetKeyPath() const { return m_keyPath; }
    const CString& GetValueName() const { return m_valueName; }
    bool HasRead() const { return m_hasRead; }

private:
    HKEY m_root;
    CString m_keyPath;
    CString m_valueName;
    CString m_default;
    bool m_alwaysRead;
    CString m_text;
    bool m_hasRead = false;
};
