#pragma once
// The output stream the MPEG libraries write through: a buffered file that can
// continue in numbered follow-up files and that, when the multiplexer turns its
// VOBU table on, records every video object unit it is told about and at close
// fills the search and synchronisation pointers of every navigation pack
// (`VobuPointerPatch`), so the program streams need no second pass.
//
// Follow-up files are named from the opened path: "B.vob" continues in
// "B001.vob", "B002.vob", ... (four digits from the 1000th on, and so on).
// Sector addresses in the VOBU table count from the start of their own file.

#include "platform/mpeg/MpegOutputStream.h"

#include <cstdint>

namespace BufferedFileSink {

/// Limits of the tables.
inline constexpr int MAX_VOBUS = 50400;
inline constexpr int MAX_AUDIO_TABLES = 8;
inline constexpr int MAX_SUBPICTURE_TABLES = 32;
inline constexpr int MAX_BOUNDARIES = 999;
inline constexpr int MAX_PATH_BYTES = 2047;

/// Allocates a stream and opens it on `path` (UTF-8); null on failure (the
/// reason, when `message` is given, went to it).
MpegOutputStream* Create(const char* path, int bufferSize, MpegStreamMessageFunction message);
/// Creates the working file ("<path>.part", or the path itself when it
/// already ends so or names a device; a file of the final name stays until
/// done renames the whole file over it), allocates the buffer and the state and
/// fills the operations; 0, or -1 after one message:
/// "BUFSTRM:Unable to open file %s for writing.",
/// "Unable to allocate memory for bitstream buffer=%d",
/// "Unable to allocate memory for buffstream file %s.".
int Open(MpegOutputStream* stream, const char* path, int bufferSize, MpegStreamMessageFunction message);
/// Runs done and frees the object; clears `stream`. Answers done's status:
/// VARNEL_WRITE_FILE_FAILURE when the last write, the close or a patch failed.
int Close(MpegOutputStream*& stream, int stopped);
/// Done names the working files after their final names when the stream is
/// whole (`stopped` 0 and nothing failed), else removes them.

// The operations as the libraries reach them through the stream's slots.
int FreeSpace(MpegOutputStream* stream);
std::uint8_t* Reserve(MpegOutputStream* stream, int n);
int Commit(MpegOutputStream* stream, int n);
int Write(MpegOutputStream* stream, const std::uint8_t* data, int n);
int BufferSize(MpegOutputStream* stream);
int Auxiliary(MpegOutputStream* stream, int value, int id, void* data, int size);
int Split(MpegOutputStream* stream);
int Done(MpegOutputStream* stream, int stopped);
/// Frees the stream; one whose done has not run is ended as stopped.
void Free(MpegOutputStream* stream);

/// Name of follow-up file `counter` (1 for the first split) of base + extension.
void FollowUpName(char* out, int outSize, const char* base, int counter, const char* extension);

} // namespace BufferedFileSink
