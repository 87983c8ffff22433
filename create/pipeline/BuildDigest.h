#pragma once
// The names under which the encode cache keeps a track's or a menu's work:
// the hex MD5 (seed 0) of everything the object feeds through AddToDigest,
// followed by the identity (path, time, size) of each media file the object
// uses, taken at the file itself (a zip's archive, not its extracted copy),
// so a file replaced in place gives a new name.

#include "platform/mfc/CString.h"

#include <functional>
#include <set>

class CAssetToken;
class CDvdMenu;
class CDvdProject;
class CDvdTrack;
class MD5;

/// Adds the identity of the token's file to digest (its path alone when the
/// file cannot be read, nothing for an empty token).
void AddMediaIdentity(MD5& digest, const CAssetToken& token);
/// The identity of a media file at its own place (PATH_FILE); empty when
/// the file cannot be read.
CString MediaIdentity(const CAssetToken& token);
/// Each media file the menu's pictures are drawn from, in this order: the
/// menu's widget, the background's visual and widget, then each item's
/// (empty tokens too).
void ForEachMenuPictureSource(const CDvdMenu& menu, const std::function<void(const CAssetToken&)>& visit);
/// Every file the project's tracks and menus are made from (video, sound,
/// subtitle files and picture subtitles, menu pictures and sound), each where it lies and where
/// the build reads it (a zip member's extracted copy): files that no product
/// of a build and no clearing of the cache may replace or delete.
std::set<CString> ProjectFiles(CDvdProject& project);
/// The track: video, audio slots, subtitles and their picture files, and
/// the TV-safe area where it has text subtitles.
CString TrackDigest(const CDvdTrack& track);
/// The whole menu VOB: everything the menu feeds through AddToDigest, its
/// audio, visual and widget sources and the buttons' highlight mode, width
/// and shape.
CString MenuDigest(const CDvdMenu& menu);
/// The menu's encoded video alone: what its pictures are drawn from and how
/// many there are (a sound sets a moving menu's length), so a change to the
/// colours, the highlights or to a sound of the same length keeps the encoding.
CString MenuVideoDigest(const CDvdMenu& menu);
