#pragma once
// The time-code list: one entry per line holding a time h:m:s with an
// optional decimal fraction ("00:01:30.5 Intro"); the text is what follows
// the time and its blanks. Lines without a time are skipped; a file without
// any is refused. Minutes and seconds above 59 add as they stand.

#include "core/regexp/CRegExp.h"
#include "model/import/CTextImporter.h"

#include <memory>

class CTextFile;

class CTimeCodeImporter : public CTextImporter {
public:
    CTimeCodeImporter();
    ~CTimeCodeImporter() override;

    /// "txt".
    CString GetExtension() const override;
    /// Text 526.
    CString GetDescription() const override;
    bool Open(LPCTSTR path) override;
    bool ReadNext(double& seconds, CString& text) override;
    void Close() override;

private:
    std::unique_ptr<CTextFile> m_pFile; // none while closed
    CRegExp m_expression;
};
