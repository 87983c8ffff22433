#pragma once
// The language resource file: every user-visible text of the program, its
// menus, tool bars, bitmaps, icons, dialog sizes and document strings, in a
// UTF-8 line format of our own. The format is described at the top of
// resources/lang/thornquaileENU.res; in short:
//
//   # comment
//   [strings]            ID = text          (escapes \n \t \s \\)
//   [docstrings]         ID = field\nfield\n...
//   [bitmaps] [icons]    ID = file.png      (relative to the .res folder)
//   [cursors]            ID = file.png x y  (hot spot, 0 to 255 each)
//   [dialogs]            ID = width height  (dialog units)
//   [menu ID]            popup text | item ID text | separator | end
//   [toolbar ID]         bitmap file | size w h | buttons ID ID 0 ID
//   [accelerators ID]    Ctrl+Shift+Z = ID    (key: A-Z, 0-9, F1-F24 or a key name)
//   [dialog ID]          caption text | control ID class x y w h style text
//                        (dialog units; style hexadecimal; class letters, digits, '_', '#')
//
// IDs are decimal or 0x-hex, 0 to 65535. A malformed file is refused as a
// whole with the line and the reason, so a damaged file never shows half a
// menu.

#include "platform/mfc/CString.h"

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

/// One entry of a menu: a command item, a separator or a popup with entries.
struct LangMenuItem {
    enum class Kind { Item, Separator, Popup };
    Kind kind = Kind::Item;
    UINT id = 0;                     ///< command id of an item; 0 otherwise
    CString text;                    ///< as written: '&' mnemonics, "\t" before accelerator text
    std::vector<LangMenuItem> items; ///< the entries of a popup
};

struct LangMenu {
    UINT id = 0;
    std::vector<LangMenuItem> items;
};

struct LangToolBar {
    UINT id = 0;
    std::string bitmap;          ///< image strip, relative to the resource file's folder
    int buttonWidth = 16;        ///< pixels of one button image in the strip
    int buttonHeight = 15;
    std::vector<UINT> buttons;   ///< command ids in order; 0 is a separator
};

/// One accelerator: a virtual-key code with modifiers for a command.
struct LangAccelerator {
    enum : unsigned { Shift = 0x04, Control = 0x08, Alt = 0x10 };
    unsigned modifiers = 0;  ///< Shift, Control, Alt bits
    unsigned key = 0;        ///< virtual-key code
    UINT id = 0;             ///< command
};
struct LangAccelTable {
    UINT id = 0;
    std::vector<LangAccelerator> entries;
};
/// One control of a dialog template.
struct LangDialogControl {
    UINT id = 0;
    std::string className;  ///< "Button", "Static", "Edit", "ListBox" ...
    int x = 0, y = 0, width = 0, height = 0;  ///< dialog units
    DWORD style = 0;
    CString text;
};
struct LangDialogTemplate {
    UINT id = 0;
    CString caption;
    std::vector<LangDialogControl> controls;
};
/// A cursor picture and its hot spot.
struct LangCursor {
    std::string file;  ///< relative file name (a full path from CLangModule::GetCursor)
    int hotX = 0;
    int hotY = 0;
};

struct LangDialogSize {
    int width = 0;   ///< dialog units
    int height = 0;
};

/// The parsed content of one resource file.
struct LangResource {
    std::map<UINT, CString> strings;
    std::map<UINT, CString> docStrings;       ///< whole text, fields joined by '\n'
    std::map<UINT, std::string> bitmaps;      ///< relative file names
    std::map<UINT, std::string> icons;        ///< relative file names
    std::map<UINT, LangCursor> cursors;
    std::map<UINT, LangDialogSize> dialogs;
    std::map<UINT, LangMenu> menus;
    std::map<UINT, LangToolBar> toolBars;
    std::map<UINT, LangAccelTable> accelerators;
    std::map<UINT, LangDialogTemplate> dialogTemplates;
};

/// Bounds that keep a damaged file from exhausting memory or the stack.
inline constexpr std::size_t LANG_MAX_FILE_BYTES = 16u << 20;
inline constexpr int LANG_MAX_MENU_DEPTH = 16;
inline constexpr std::size_t LANG_MAX_TOOLBAR_BUTTONS = 1024;
inline constexpr std::size_t LANG_MAX_ACCELERATORS = 1024;
inline constexpr std::size_t LANG_MAX_DIALOG_CONTROLS = 256;
inline constexpr std::size_t LANG_MAX_CURSORS = 256;
inline constexpr unsigned LANG_MAX_HOT_SPOT = 255;
inline constexpr UINT LANG_MAX_ID = 0xFFFF;

/// Parses the text of a resource file into out. On failure returns false,
/// leaves out empty and sets error to "line N: reason".
bool ParseLangResource(std::string_view text, LangResource& out, std::string& error);
