#pragma once
// The leak suppressions of every fuzz target that starts a Qt application
// with fonts (windows, or texts measured through the drawing layer): the font
// libraries, and Qt's font database, engines and cache over them, keep what
// they loaded until the process ends. Each is named by its own functions or,
// where its frames carry no names (built without frame pointers and not
// exported, the fast unwinder stops at its first frame), by its library.
//
// Qt's FreeType engine leaves rendered glyphs behind at exit from functions of
// that kind inside the Gui library, so the Gui library is named too. No code of
// ours is in it, and a leak of ours made in a window's handler is still
// reported: our frames come first in its stack, and the toolkit frame that
// called them belongs to the Widgets library, which is never named.
//
// Include it once, from the target's source or a support header that only
// targets include: it defines the sanitizer's hook.

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libfreetype.so\n"
           "leak:libharfbuzz.so\n"
           "leak:libQt6Gui.so\n"
           "leak:QFontconfigDatabase\n"
           "leak:QFontDatabase\n"
           "leak:QFontEngine\n"
           "leak:QFontCache\n";
}
