#pragma once
// The user's folders as the desktop names them (the XDG base and user
// directories). Read from the environment on every call; empty when the user
// has no home folder.

#include "platform/mfc/CString.h"

/// $XDG_DATA_HOME when it is absolute, else $HOME/.local/share; no trailing '/'.
CString GetLocalAppDataFolder();
/// The documents folder of user-dirs.dirs (in $XDG_CONFIG_HOME, else
/// $HOME/.config), else $HOME/Documents; no trailing '/'.
CString GetDocumentsFolder();
