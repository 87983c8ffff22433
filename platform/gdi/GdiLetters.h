#pragma once
// What a text holds as drawing meets it, for layers that lay text out without
// the font engine's own types: which characters draw nothing, where Unicode
// line breaking lets a line break, and which letters no installed font holds.
// Texts are UTF-16; positions count 16-bit units. Safe on worker threads once
// a QGuiApplication exists (the font question reads the font database).

#include "platform/mfc/CString.h"

#include <vector>

/// True for a character that draws nothing on its own: a space, a line or
/// paragraph separator, a control or format character (except the few format
/// characters that draw a mark before digits), or another character that
/// fonts leave unseen (variation selectors, the Hangul fillers, the
/// combining grapheme joiner).
bool IsInvisibleLetter(char32_t c);

/// True when the text holds no character that draws (an empty text too).
bool ShowsNoLetter(const CString& text);

/// The positions inside one line (1 to length - 1, ascending) where Unicode
/// line breaking allows a break: after the blanks that follow a word, after a
/// hyphen, and between the letters of scripts written without blanks
/// (Chinese, Japanese). A break never splits a surrogate pair.
std::vector<int> LineBreakPositions(const CString& line);

/// The distinct letters of the text, in the order they first appear, that
/// no installed font holds, so that drawing shows them as empty boxes or not
/// at all. Characters that draw nothing are never counted. Empty without a
/// QGuiApplication, where no text is drawn either.
CString LettersWithoutFont(const CString& text);
