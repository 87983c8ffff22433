#pragma once
// CMediaFilesReadAgain: the files the idle look or the build read again
// from disk, and those they found gone, as the windows ask about them with
// ChangeHint::MEDIA_READ_AGAIN (a view draws a gone file as a fresh start
// draws it: no picture, no length). A project
// object is made from one of them when a file it is made from (BuildDigest:
// ForEachMenuFile, ForEachTrackFile, VisitHostSources) has one of their
// tokens.

#include "assets/core/CAssetToken.h"
#include "core/state/ChangeHints.h"

#include <vector>

class CAsset;
class CDvdProject;

class CMediaFilesReadAgain : public CMediaReadAgain {
public:
    explicit CMediaFilesReadAgain(std::vector<CAssetToken> tokens) : m_tokens(std::move(tokens)) {}
    /// The tokens of the assets CAssetManager::ReadChangedAssets read again
    /// and of those it let go with their gone file.
    /// `returned`: files that are there again after they were gone.
    explicit CMediaFilesReadAgain(const std::vector<CAsset*>& readAgain, const std::vector<CAsset*>& gone = {},
                                  const std::vector<CAssetToken>& returned = {});

    bool MadeFromOne(const CObject* object) const override;
    /// The project's menu pictures of the gone files are let go as a fresh
    /// start leaves them (CMenuVisual::ForgetGoneSource), so every view
    /// draws none: called before the hint is sent. Marks nothing modified.
    void ForgetGoneSources(CDvdProject& project) const;
    /// The files of the project's menu pictures whose source is let go
    /// (CMenuVisual::IsSourceGone), each once.
    static std::vector<CAssetToken> GoneSourceFiles(CDvdProject& project);
    /// The menu pictures of the returned files take their sources again
    /// (CMenuVisual::ReviveSource), as a fresh start makes them.
    void ReviveReturnedSources(CDvdProject& project) const;

private:
    bool Holds(const CAssetToken& token) const;

    std::vector<CAssetToken> m_tokens; // read again, gone and returned
    std::vector<CAssetToken> m_gone;
    std::vector<CAssetToken> m_returned;
};
