#pragma once
// The navigation commands of a written disc as rows (holder -> command
// text), once as the independent decompiler dvdunauthor reads them back and
// once as the project's links ask for them under our navigation rules,
// written here in the decompiler's own notation and without calling the
// authoring code.
//
// Holders: "fpc", "vmgm pgc N", "ts T menu pgc N", "ts T title pgc N", each
// followed by "pre", "post", "button K", "cell C" or "entry" (the menu kind
// of an entry PGC: root, title, subtitle, audio, angle, ptt). A row holds
// every command of its holder in order, whitespace collapsed to one space.

#include <filesystem>
#include <map>
#include <string>

class CDvdProject;

namespace disccheck {

using Rows = std::map<std::string, std::string>;

/// Runs dvdunauthor (PAL) on the VIDEO_TS folder inside `scratch` and parses
/// its XML. False with `error` when the tool fails or its XML is malformed.
bool DecompiledRows(const std::filesystem::path& videoTs, const std::filesystem::path& scratch, Rows& rows,
                    std::string& error);

/// The rows the project's first play, keys, menus, buttons, tracks, marks and
/// play lists lead to. The project is the one that was built (one title set
/// of one title per track, one menu PGC per menu).
Rows ExpectedRows(CDvdProject& project);

/// The dvdunauthor row of a built disc (gtest expectations): every holder's
/// commands as decompiled equal the expected ones, and no holder is missing
/// or extra.
void ExpectCommandTable(CDvdProject& project, const std::filesystem::path& videoTs,
                        const std::filesystem::path& scratch);

} // namespace disccheck
