#pragma once
// Where a decoder reads from: a whole file or a caller's memory, seen as one
// block of bytes.

#include "platform/imaging/PLPixel32.h"

#include <cstddef>
#include <string>
#include <vector>

class PLDataSource {
public:
    PLDataSource() = default;
    PLDataSource(const PLDataSource&) = delete;
    PLDataSource& operator=(const PLDataSource&) = delete;
    virtual ~PLDataSource();

    const PLBYTE* GetData() const { return m_data; }
    std::size_t GetSize() const { return m_size; }
    /// The file name, or a description for memory.
    const std::string& GetName() const { return m_name; }
    virtual void Close();

protected:
    void SetBlock(const PLBYTE* data, std::size_t size, std::string name);

private:
    const PLBYTE* m_data = nullptr;
    std::size_t m_size = 0;
    std::string m_name;
};

/// Reads from memory the caller keeps alive while the source is open.
class PLMemSource : public PLDataSource {
public:
    /// 0 on success; PL_ERRBAD_PARAMETER for no data or no bytes.
    int Open(const PLBYTE* data, std::size_t size);
};

/// Reads a whole file into memory it owns (files above kMaxFileBytes are refused).
class PLFileSource : public PLDataSource {
public:
    static constexpr std::size_t kMaxFileBytes = std::size_t(1) << 30;

    /// 0 on success, else PL_ERRFILE_NOT_FOUND, PL_ERRACCESS_DENIED or
    /// PL_ERRDIB_TOO_LARGE for a file above the size limit.
    int Open(const char* path);
    void Close() override;

private:
    std::vector<PLBYTE> m_buffer;
};
