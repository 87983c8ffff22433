#pragma once
// The names under which the encode cache keeps a track's or a menu's work:
// the hex MD5 (seed 0) of everything the object feeds through AddToDigest,
// followed by the identity (path, times, size) of each media file the object
// uses, taken at the file itself (a zip's archive, not its extracted copy),
// so a file replaced in place gives a new name. A name made of other
// products holds their names too (a menu VOB its encoded video's).
//
// A build names its products by the identities its files had when it began
// (CEncodeCache::TakeIdentities), when what the program had read of them was
// read again where they had changed. A step stores a product only when its
// name, taken again from the files as they are once it is made, is the same;
// one made from a file that changed meanwhile (ChangedTrackSource,
// ChangedMenuSource) fails the build, since it may hold part of each version
// of the file (an exporter writing over it in place).

#include "platform/mfc/CString.h"

#include <functional>
#include <set>

class CAssetToken;
class CDvdMenu;
class CDvdMenuObj;
class CDvdProject;
class CDvdTrack;
class CEncodeCache;
class MD5;

// Each name below takes a file's identity from `taken` where it holds one
// (CEncodeCache::TakenIdentity), else from the file as it is now.

/// Adds the identity of the token's file to digest (its path alone when the
/// file cannot be read, nothing for an empty token).
void AddMediaIdentity(MD5& digest, const CAssetToken& token, const CEncodeCache* taken = nullptr);
/// The identity of a media file at its own place (PATH_FILE); empty when
/// the file cannot be read.
CString MediaIdentity(const CAssetToken& token, const CEncodeCache* taken = nullptr);
/// Each media file the menu's pictures are drawn from, in this order: the
/// menu's widget, the background's visual and widget, then each item's
/// (empty tokens too).
void ForEachMenuPictureSource(const CDvdMenu& menu, const std::function<void(const CAssetToken&)>& visit);
/// Each media file an item's picture is made from: its visual's, then its
/// widget's (none for an item without a picture).
void VisitHostSources(CDvdMenuObj* item, const std::function<void(const CAssetToken&)>& visit);
/// Each media file a track is made from: its video, audio slots and picture
/// subtitles, then the subtitle files its text subtitles came from (empty
/// tokens too).
void ForEachTrackFile(const CDvdTrack& track, const std::function<void(const CAssetToken&)>& visit);
/// Each media file a menu is made from: its sound, then its pictures'
/// (ForEachMenuPictureSource).
void ForEachMenuFile(const CDvdMenu& menu, const std::function<void(const CAssetToken&)>& visit);
/// Every file the project's tracks and menus are made from (video, sound,
/// subtitle files and picture subtitles, menu pictures and sound), each where it lies and where
/// the build reads it (a zip member's extracted copy): files that no product
/// of a build and no clearing of the cache may replace or delete.
std::set<CString> ProjectFiles(CDvdProject& project);
/// The names the track step keeps the track's streams under: where the build
/// reads its video, and each audio slot's TrackAudioKey.
std::set<CString> TrackStreamNames(CDvdTrack& track);
/// The track: video, audio slots, subtitles and their picture files, and
/// the TV-safe area where it has text subtitles.
CString TrackDigest(const CDvdTrack& track, const CEncodeCache* taken = nullptr);
/// The first file the track is made from (as TrackDigest names them) whose
/// identity now differs from the one the build took at its start; empty
/// when none does.
CString ChangedTrackSource(const CDvdTrack& track, const CEncodeCache& taken);
/// The same for the files the whole menu VOB is made from (MenuDigest).
CString ChangedMenuSource(const CDvdMenu& menu, const CEncodeCache& taken);
/// The whole menu VOB: everything the menu feeds through AddToDigest, its
/// encoded video's name (MenuVideoDigest), its audio, visual and widget
/// sources and the buttons' highlight mode, width and shape.
CString MenuDigest(const CDvdMenu& menu, const CEncodeCache* taken = nullptr);
/// The menu's encoded video alone: what its pictures are drawn from and how
/// many there are (a sound sets a moving menu's length), so a change to the
/// colours, the highlights or to a sound of the same length keeps the encoding.
CString MenuVideoDigest(const CDvdMenu& menu, const CEncodeCache* taken = nullptr);
