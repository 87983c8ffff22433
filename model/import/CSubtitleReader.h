#pragma once
// Subtitle readers turn a subtitle file into subtitle entries, with the
// file's time kind, frame rate and palette. Each reader is one shared
// instance that reads one file at a time: Open closes whatever it had, the
// caller reads every entry and closes. A line a reader cannot read is
// skipped; only the end of the file ends the list. The list of readers
// chooses the one for a file by its extension first and by what the file
// holds second.
//
// The shared instances are not guarded: the text-list asset reads them under
// its own lock (SubtitleTextList.h).

#include "model/import/CSubtitleEntry.h"
#include "platform/mfc/CString.h"
#include "platform/mfc/WinTypes.h"

#include <memory>
#include <vector>

class CAssetManager;
class CTextFile;

class CSubtitleReader {
public:
    /// How the entry times count (GetTimeKind).
    enum TimeKind : int {
        TIME_SECONDS = 0,
        TIME_FRAMES = 1,         // frame numbers at the reader's rate
        TIME_SECONDS_FRAMES = 2, // seconds whose two decimals carry a frame number
    };
    /// Entries of a palette.
    static constexpr int kPaletteSize = 16;

    CSubtitleReader() = default;
    virtual ~CSubtitleReader() = default;
    CSubtitleReader(const CSubtitleReader&) = delete;
    CSubtitleReader& operator=(const CSubtitleReader&) = delete;

    /// The extension the reader claims, without the dot.
    virtual CString GetExtension() const = 0;
    /// A description for file dialogs.
    virtual CString GetDescription() const = 0;
    virtual int GetTimeKind() const = 0;
    /// Copies the palette entries the file defined into colors (16 entries)
    /// and answers the mask of those written; 0 without a palette.
    virtual DWORD GetPalette(DWORD* colors) const = 0;
    /// The rate of the times; 0.0 where they are seconds, and for a
    /// frame-numbered file that does not state its rate.
    virtual double GetFrameRate() const = 0;
    /// Closes, opens path and tells whether this reader can read it; on
    /// success it is positioned at its first entry. A file that cannot be
    /// opened reads as empty and is refused.
    virtual bool Open(LPCTSTR path) = 0;
    /// The next entry, or none at the end of the file.
    virtual std::unique_ptr<CSubtitleEntry> ReadNext() = 0;
    /// Closes the file and resets what the reader learnt from it.
    virtual void Close() = 0;

    /// The entries of the file read so far that were left out, by their
    /// lines (counted from 1) and why: times that give no length (an end
    /// before the start, or at it), a frame number the file's rate does not
    /// reach, a picture file that is missing or cannot be read as a picture,
    /// or a text that shows nothing once its markup is out. Emptied when a
    /// file is opened.
    const std::vector<CTextListSkip>& GetSkipped() const { return m_skipped; }

    /// The asset manager that makes the tokens of image entries; without one
    /// the program's manager.
    void SetAssetManager(CAssetManager* manager) { m_pManager = manager; }
    CAssetManager& GetAssetManager() const;

protected:
    /// Reads text lines up to an empty line or the end of the file, each
    /// trimmed at both ends, with "[br]" and "[BR]" made line breaks when
    /// asked, joined by CR LF.
    static CString ReadTextLines(CTextFile& file, bool breakTags);
    /// Whether a subtitle's text, its markup taken out, holds nothing that
    /// draws (blanks, line ends, any other space, format or control
    /// character): drawn, it would be a subtitle without a word.
    static bool ShowsNothing(const CString& text);
    /// Notes an entry left out (GetSkipped).
    void NoteSkipped(int line, int reason = CTextListSkip::NO_LENGTH) { m_skipped.push_back({line, reason}); }
    void ForgetSkipped() { m_skipped.clear(); }

private:
    CAssetManager* m_pManager = nullptr;
    std::vector<CTextListSkip> m_skipped;
};

/// The registered readers in registration order; it owns none of them.
class CSubtitleReaderList {
public:
    /// Appends the reader unless it is already in the list.
    void Add(CSubtitleReader* reader);
    const std::vector<CSubtitleReader*>& GetReaders() const { return m_readers; }
    /// An open reader for path, or none: first a reader whose extension
    /// equals the file's (without regard to case) and that opens it, then
    /// any that opens it, in registration order. A ".sub" is tried as
    /// frame-numbered first and as SubViewer second. With a manager, every
    /// reader asked makes its tokens there.
    CSubtitleReader* FindReader(LPCTSTR path, CAssetManager* manager = nullptr);
    /// Closes every reader (after a failure part-way through a file).
    void CloseAll();

private:
    std::vector<CSubtitleReader*> m_readers;
};

/// The program's list, with its five readers registered on first use:
/// SubRip, frame-numbered, SubViewer, image script "sst", image script "son".
CSubtitleReaderList& GetSubtitleReaderList();
