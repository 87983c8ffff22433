#pragma once
// The readers and writers of the MPEG asset's own files in the cache folder: the ".anf"
// audio list, the key-picture records of the ".vnf" picture index and the list of retired
// index names ("vididx.cfg"). Each takes any bytes: a damaged file is an error, never a
// crash.

#include "assets/mpeg/CMpgAudioInfo.h"
#include "platform/mfc/CString.h"

#include <vector>

class CArchive;
class CFile;

/// An ".anf" count beyond this is not ours: eight MPEG or AC-3 streams plus sixteen LPCM.
inline constexpr int kMaxAnfStreams = 24;

/// Reads an ".anf" audio list (a count, then each stream's stored fields) and appends its
/// entries, marked recognised, to list. Throws the class library's exceptions for a damaged
/// file; list then holds nothing of it.
void ReadAudioSideFile(CArchive& ar, CMpgAudioInfoList& list);
/// Writes list as ReadAudioSideFile reads it.
void WriteAudioSideFile(CArchive& ar, const CMpgAudioInfoList& list);

/// Lists the key pictures among the first `pictures` records of a ".vnf" picture index
/// (a 254-byte header, then 32 bytes a picture; byte 9 is 1 for a key picture). 0, or
/// READ_FILE_ERR when the file is shorter than that; list is cleared first.
int ReadKeyPictures(CFile& file, int pictures, std::vector<int>& list);

/// The retired index names kept in path; none when the file is missing or damaged.
std::vector<CString> ReadIndexNames(const CString& path);
/// Replaces path by a file holding names, written under a temporary name beside it and
/// renamed over it, so a write cut short leaves the old list whole. False when not written.
bool WriteIndexNames(const CString& path, const std::vector<CString>& names);
