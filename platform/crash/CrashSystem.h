#pragma once
// System facts the crash report needs, each gathered without allocating,
// locking or faulting, so that it can run inside a signal handler.

#include <cstddef>
#include <cstdint>

// Reads up to count bytes at address. Unreadable memory never faults here: the
// result is the number of bytes read before the first unreadable one.
std::size_t CrashSafeRead(std::uint64_t address, void* out, std::size_t count);

// One line of /proc/self/maps. path points into the reader's buffer and is
// valid until the next call of Next; empty for anonymous memory.
struct CrashMapping {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    std::uint64_t offset = 0;
    bool readable = false;
    const char* path = "";
};

// Walks /proc/self/maps line by line through a fixed buffer.
class CrashMapsReader {
public:
    CrashMapsReader();
    ~CrashMapsReader();
    CrashMapsReader(const CrashMapsReader&) = delete;
    CrashMapsReader& operator=(const CrashMapsReader&) = delete;
    CrashMapsReader(CrashMapsReader&&) = delete;
    CrashMapsReader& operator=(CrashMapsReader&&) = delete;

    bool IsOpen() const { return m_fd >= 0; }
    bool Next(CrashMapping& mapping);

private:
    bool FillLine();

    int m_fd = -1;
    char m_buffer[4096];
    std::size_t m_used = 0;
    std::size_t m_pos = 0;
    char m_line[4352];
};

// Parses one maps line ("start-end perms offset dev inode path").
bool CrashParseMapsLine(char* line, CrashMapping& mapping);

// The mapping that holds address; false when none does. path is copied into
// pathOut (cut to pathSize - 1 bytes).
bool CrashFindMapping(std::uint64_t address, CrashMapping& mapping, char* pathOut,
                      std::size_t pathSize);

// A loaded ELF image: its lowest mapping and the contiguous mappings of the
// same file after it.
struct CrashModule {
    std::uint64_t base = 0;
    std::uint64_t size = 0;
    char path[1024] = {};
};

// Walks the loaded modules in address order.
class CrashModuleWalker {
public:
    bool Next(CrashModule& module);

private:
    CrashMapsReader m_maps;
    CrashMapping m_pending;
    bool m_hasPending = false;
    std::uint64_t m_lastBase = 0;
};

// The tracer's process id from the text of /proc/<pid>/status; 0 when none.
int CrashParseTracerPid(const char* statusText);
bool CrashDebuggerAttached();

struct CrashMemoryStatus {
    unsigned loadPercent = 0;
    std::uint64_t totalPhys = 0;
    std::uint64_t availPhys = 0;
    std::uint64_t totalSwap = 0;
    std::uint64_t availSwap = 0;
    std::uint64_t totalVirtual = 0;
    std::uint64_t availVirtual = 0;
};

// Fills the memory figures from the texts of /proc/meminfo and
// /proc/self/status (either may be null); figures in bytes.
void CrashParseMemory(const char* meminfo, const char* selfStatus, CrashMemoryStatus& status);
void CrashGetMemoryStatus(CrashMemoryStatus& status);

struct CrashOsVersion {
    char name[65] = {};
    unsigned major = 0;
    unsigned minor = 0;
    unsigned build = 0;
};
bool CrashGetOsVersion(CrashOsVersion& version);

// Broken-down local time. The zone offset is taken once by CrashPrepareSystem,
// because the time-zone database cannot be read safely inside a signal handler.
struct CrashTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
void CrashLocalTime(std::int64_t unixSeconds, CrashTime& time);
std::int64_t CrashNow();

// Takes the facts that are unsafe to look up later: the zone offset, the user
// name and the processor count.
void CrashPrepareSystem();
const char* CrashUserName();  // "Unknown" when it could not be had
int CrashProcessorCount();
int CrashProcessorType();     // 8664 on x86-64

int CrashThreadId();

// Full path of the running program; false when it cannot be had.
bool CrashProgramPath(char* out, std::size_t size);

// Files: create (replacing) for writing, write everything, close after
// flushing to the disk. CrashCreateFile returns -1 on failure.
int CrashCreateFile(const char* path);
bool CrashWriteAll(int fd, const void* data, std::size_t count);
void CrashCloseFile(int fd);
// Creates a folder and every missing parent; true when it exists afterwards.
bool CrashMakeFolders(const char* path);
bool CrashFileInfo(const char* path, std::int64_t& size, std::int64_t& modified);
bool CrashIsExecutable(const char* path);

// Starts a program directly (no shell) with the given argument vector (argv[0]
// is the program's path; null-terminated). The new process gets its own session,
// an empty signal mask and none of our open files. True when it was started.
bool CrashStartProgram(const char* path, const char* const* argv);

// Writes text to standard error, the nearest thing to a debugger's output.
void CrashDebugOutput(const char* text);

// Small string helpers that do not allocate.
std::size_t CrashStrLen(const char* text);
// Appends src to dst (size bytes in all); false when it had to be cut.
bool CrashStrAppend(char* dst, std::size_t size, const char* src);
bool CrashStrCopy(char* dst, std::size_t size, const char* src);
