#pragma once
// The asset factory's table: which asset kind a file becomes, by extension.
// Each kind joins with RegisterAssetKind; the extension tests run in rank
// order, so a kind that must be tried before another (Photoshop files before
// the still-image list that also names "psd") takes the lower rank. The
// image, MPEG, audio, text-list and definition kinds of this library are in
// the table from its first use; a kind added later joins with RegisterAssetKind.

#include "assets/core/CAssetToken.h"
#include "platform/mfc/CString.h"

#include <vector>

class CAsset;
class CAssetManager;

/// Builds the asset of a token. member is empty for a plain file and names
/// the archive member for a zip-packed kind.
using AssetFactory = CAsset* (*)(CAssetManager& manager, const CAssetToken& token, const CString& member);

/// Ranks of the kinds, in the order the extensions are tested.
enum AssetKindRank : int {
    ASSET_RANK_LAYERED = 100,
    ASSET_RANK_STILL = 200,
    ASSET_RANK_MPEG_VIDEO = 300,
    ASSET_RANK_AUDIO = 400,
    ASSET_RANK_TEXT_LIST = 500,
    ASSET_RANK_DEFINITION = 600,
};

struct CAssetKind {
    int rank = 0;
    LPCTSTR extensions = nullptr; // ';'-separated, matched without regard to case
    AssetFactory createFile = nullptr;   // null: such files have no asset
    AssetFactory createMember = nullptr; // null: such zip members have no asset
};

/// Adds a kind; a kind with the same rank and extensions replaces the old one.
void RegisterAssetKind(const CAssetKind& kind);
/// The first kind in rank order whose list holds the extension; false when none.
bool FindAssetKind(const CString& extension, CAssetKind& kind);

/// The kinds of the image, MPEG, audio, text-list and definition loaders
/// (defined beside them).
void AddImageAssetKinds(std::vector<CAssetKind>& table);
void AddMpegAssetKinds(std::vector<CAssetKind>& table);
void AddAudioAssetKinds(std::vector<CAssetKind>& table);
void AddTextListAssetKinds(std::vector<CAssetKind>& table);
void AddDefinitionAssetKinds(std::vector<CAssetKind>& table);

/// Extension lists the resolver and the factory share.
inline constexpr LPCTSTR kStillImageExtensions = u"jpg;jpeg;gif;bmp;png;tif;tiff;pcx;pgm;pct;pict;tga;wmf;eps;psd";
inline constexpr LPCTSTR kMpegVideoExtensions = u"mpg;mpeg;m2v;m1v;mpv;vob;avi;mov;mp4";
inline constexpr LPCTSTR kAudioExtensions = u"ac3;wav;mp2;mpa;m2a";
inline constexpr LPCTSTR kTextListExtensions = u"sub;srt;sst;son;txt";
inline constexpr LPCTSTR kDefinitionExtensions = u"dsh;dmn;dms;dbu;ddz";
