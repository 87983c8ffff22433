#include "core/files/CStreamSink.h"

#include <algorithm>

CFileStreamSink::CFileStreamSink(LPCTSTR path, bool append) : m_path(path), m_append(append) {}

CFileStreamSink::~CFileStreamSink() = default; // CFile closes an open file, ignoring errors

bool CFileStreamSink::Open()
{
    UINT flags = CFile::modeCreate | CFile::modeWrite | CFile::shareDenyRead;
    if (m_append)
        flags |= CFile::modeNoTruncate;
    if (!m_file.Open(m_path, flags))
        return false;
    try {
        m_file.SeekToEnd();
    } catch (CFileException& e) {
        e.Delete();
        m_file.Abort();
        return false;
    }
    return true;
}

bool CFileStreamSink::Write(const void* data, int count)
{
    if (count < 0 || (data == nullptr && count > 0))
        return false;
    try {
        m_file.Write(data, static_cast<UINT>(count));
    } catch (CFileException& e) {
        e.Delete();
        return false;
    }
    return true;
}

bool CFileStreamSink::Close()
{
    try {
        m_file.Close();
    } catch (CFileException& e) {
        e.Delete();
        m_file.Abort();
        return false;
    }
    return true;
}

CSwapStreamSink::CSwapStreamSink(CStreamSink* next) : m_next(next) {}

bool CSwapStreamSink::Open()
{
    m_held = -1;
    return m_next != nullptr && m_next->Open();
}

bool CSwapStreamSink::Write(const void* data, int count)
{
    if (count < 1)
        return true;
    if (m_next == nullptr || data == nullptr)
        return false;
    const auto* bytes = static_cast<const BYTE*>(data);
    if (m_held >= 0) {
        const BYTE pair[2] = {bytes[0], static_cast<BYTE>(m_held)};
        m_held = -1;
        if (!m_next->Write(pair, 2))
            return false;
        ++bytes;
        --count;
    }
    if (count % 2 != 0) {
        m_held = bytes[count - 1];
        --count;
    }
    // Swapped through a block of our own: the caller's data stays as it was.
    BYTE block[4096];
    for (int done = 0; done < count;) {
        const int part = std::min(count - done, static_cast<int>(sizeof block));
        for (int i = 0; i < part; i += 2) {
            block[i] = bytes[done + i + 1];
            block[i + 1] = bytes[done + i];
        }
        if (!m_next->Write(block, part))
            return false;
        done += part;
    }
    return true;
}

bool CSwapStreamSink::Close()
{
    m_held = -1;
    return m_next != nullptr && m_next->Close();
}
