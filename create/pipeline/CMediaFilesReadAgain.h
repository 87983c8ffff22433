#pragma once
// CMediaFilesReadAgain: the files the idle look read again from disk, as
// the windows ask about them with ChangeHint::MEDIA_READ_AGAIN. A project
// object is made from one of them when a file it is made from (BuildDigest:
// ForEachMenuFile, ForEachTrackFile, VisitHostSources) has one of their
// tokens.

#include "assets/core/CAssetToken.h"
#include "core/state/ChangeHints.h"

#include <vector>

class CAsset;

class CMediaFilesReadAgain : public CMediaReadAgain {
public:
    explicit CMediaFilesReadAgain(std::vector<CAssetToken> tokens) : m_tokens(std::move(tokens)) {}
    /// The tokens of the assets CAssetManager::ReadChangedAssets read again.
    explicit CMediaFilesReadAgain(const std::vector<CAsset*>& readAgain);

    bool MadeFromOne(const CObject* object) const override;

private:
    bool Holds(const CAssetToken& token) const;

    std::vector<CAssetToken> m_tokens;
};
