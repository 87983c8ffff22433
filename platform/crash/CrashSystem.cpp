/*
 * Gives crash reporting its system services: reading /proc, probing memory, building strings and
 * dates, writing files and starting a program. CrashPrepareSystem has to run first, in normal
 * code, because it fills the globals that the time, user name and processor count functions later
 * use. Text from /proc/self/maps flows from CrashMapsReader through CrashParseMapsLine into
 * mappings, which CrashFindMapping searches and CrashModuleWalker joins into modules. Apart from
 * the preparation, the work is done in fixed buffers, and failures are told by return values.
 */
#include "platform/crash/CrashSystem.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace {

// Taken by CrashPrepareSystem before any fault can happen.
long g_zoneOffsetSeconds = 0;
// Stays "Unknown" when neither the password entry nor USER gives a name.
char g_userName[256] = "Unknown";
int g_processorCount = 1;

// Leaves p on the first character that is not a hex digit; without digits the value is 0 and p
// does not move.
std::uint64_t ParseHex(const char*& p)
{
    std::uint64_t value = 0;
    for (;; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9')
            value = value * 16 + std::uint64_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            value = value * 16 + std::uint64_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            value = value * 16 + std::uint64_t(c - 'A' + 10);
        else
            return value;
    }
}

std::uint64_t ParseDec(const char*& p)
{
    std::uint64_t value = 0;
    while (*p >= '0' && *p <= '9')
        value = value * 10 + std::uint64_t(*p++ - '0');
    return value;
}

void SkipBlanks(const char*& p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
}

// Reads a small /proc file whole into buffer (NUL-terminated); false on failure.
bool ReadSmallFile(const char* path, char* buffer, std::size_t size)
{
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::size_t used = 0;
    // One byte is kept for the terminator, so a buffer of 4096 takes at most 4095 bytes; a longer
    // file is cut, which does not count as failure.
    while (used + 1 < size) {
        const ssize_t n = read(fd, buffer + used, size - 1 - used);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        used += std::size_t(n);
    }
    buffer[used] = '\0';
    close(fd);
    // An empty file is reported like one that could not be read.
    return used > 0;
}

// Finds "key:" at the start of a line and returns the text after the colon.
const char* FindField(const char* text, const char* key)
{
    if (!text)
        return nullptr;
    const std::size_t keyLength = CrashStrLen(key);
    const char* line = text;
    while (*line) {
        // The colon test keeps a key from matching a longer name that begins with it, as "Mem"
        // would match "MemTotal:".
        if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ':')
            return line + keyLength + 1;
        const char* next = std::strchr(line, '\n');
        if (!next)
            break;
        line = next + 1;
    }
    return nullptr;
}

// "MemTotal:  2048 kB" gives 2097152 bytes. A null text or a missing key gives 0 with found false,
// which tells it from a field that really is 0.
std::uint64_t FieldKiB(const char* text, const char* key, bool& found)
{
    const char* p = FindField(text, key);
    found = p != nullptr;
    if (!p)
        return 0;
    SkipBlanks(p);
    return ParseDec(p) * 1024;
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian).
void CivilFromDays(std::int64_t days, int& year, int& month, int& day)
{
    // Counts from 1 March of year 0 instead, so that the leap day is the last day of a counted
    // year.
    days += 719468;
    // 146097 days make 400 years; the adjustment rounds negative days down instead of towards
    // zero.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Months counted from March as 0. For 1970-01-01 the day of the year is 306, so mp is 10, the
    // day 1 and the month 1.
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the counted year, so the calendar year is one higher: 369 + 1600
    // + 1 = 1970.
    year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

std::size_t CrashStrLen(const char* text)
{
    std::size_t n = 0;
    if (text)
        while (text[n])
            ++n;
    return n;
}

// dst must already be terminated, and stays so. Returns false when src was cut; a null src adds
// nothing and counts as complete.
bool CrashStrAppend(char* dst, std::size_t size, const char* src)
{
    if (size == 0)
        return false;
    std::size_t n = CrashStrLen(dst);
    if (n >= size)
        n = size - 1;
    bool complete = true;
    for (std::size_t i = 0; src && src[i]; ++i) {
        // With size 4, "ab" plus "cd" becomes "abc" and the result is false.
        if (n + 1 >= size) {
            complete = false;
            break;
        }
        dst[n++] = src[i];
    }
    dst[n] = '\0';
    return complete;
}

bool CrashStrCopy(char* dst, std::size_t size, const char* src)
{
    if (size == 0)
        return false;
    // Emptied first, so dst may hold anything before the call.
    dst[0] = '\0';
    return CrashStrAppend(dst, size, src);
}

// Returns how many bytes from address on could be read, which may be fewer than count; 0 also when
// no pipe could be made.
std::size_t CrashSafeRead(std::uint64_t address, void* out, std::size_t count)
{
    // The kernel copies from our memory into a pipe and answers EFAULT for
    // unreadable pages instead of raising a signal. Raw system calls, because
    // reading memory that belongs to nobody in particular is the point here
    // and a memory checker's wrappers would object.
    int fds[2];
    // Non-blocking, so neither end can hang the crash handler.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return 0;
    std::size_t done = 0;
    auto* bytes = static_cast<unsigned char*>(out);
    while (done < count) {
        // A pipe write this small is all or nothing, so no chunk crosses a
        // page boundary: the readable part before a bad page still arrives.
        const std::uint64_t at = address + done;
        // From 0x1FF0 the first chunk is 16 bytes, and the next starts on the boundary at 0x2000.
        const std::size_t toBoundary = std::size_t(4096 - (at & 4095));
        const std::size_t chunk = count - done < toBoundary ? count - done : toBoundary;
        const long written = syscall(SYS_write, fds[1], at, chunk);
        if (written <= 0)
            break;
        // Each chunk is drained before the next is written, so the pipe does not fill up however
        // large count is.
        const long got = syscall(SYS_read, fds[0], bytes + done, std::size_t(written));
        if (got <= 0)
            break;
        done += std::size_t(got);
        if (std::size_t(got) < chunk)
            break;
    }
    close(fds[0]);
    close(fds[1]);
    return done;
}

// "00400000-0040b000 r-xp 00001000 08:01 1234 /bin/x" gives start 0x400000, end 0x40b000,
// readable, offset 0x1000 and path "/bin/x".
bool CrashParseMapsLine(char* line, CrashMapping& mapping)
{
    const char* p = line;
    mapping.start = ParseHex(p);
    if (*p++ != '-')
        return false;
    mapping.end = ParseHex(p);
    SkipBlanks(p);
    mapping.readable = *p == 'r';
    while (*p && *p != ' ')
        ++p;
    SkipBlanks(p);
    mapping.offset = ParseHex(p);
    SkipBlanks(p);
    while (*p && *p != ' ')  // device
        ++p;
    SkipBlanks(p);
    ParseDec(p);  // inode
    SkipBlanks(p);
    // Points into line, so it holds only as long as that buffer is unchanged; a mapping without a
    // name gets an empty text, not null.
    mapping.path = p;
    // An empty or reversed range is refused.
    return mapping.end > mapping.start;
}

CrashMapsReader::CrashMapsReader()
{
    m_fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
}

CrashMapsReader::~CrashMapsReader()
{
    if (m_fd >= 0)
        close(m_fd);
}

// Collects one line, refilling m_buffer as often as the line needs; false means that no text is
// left.
bool CrashMapsReader::FillLine()
{
    std::size_t length = 0;
    for (;;) {
        if (m_pos == m_used) {
            if (m_fd < 0)
                return false;
            ssize_t n;
            do
                n = read(m_fd, m_buffer, sizeof m_buffer);
            while (n < 0 && errno == EINTR);
            if (n <= 0) {
                m_line[length] = '\0';
                // A last line without a newline is still handed out.
                return length > 0;
            }
            m_used = std::size_t(n);
            m_pos = 0;
        }
        const char c = m_buffer[m_pos++];
        if (c == '\n') {
            m_line[length] = '\0';
            return true;
        }
        // An over-long line keeps its start; the rest is dropped.
        if (length + 1 < sizeof m_line)
            m_line[length++] = c;
    }
}

// Lines that do not parse are passed over. The path lies in m_line, so the next call overwrites
// it.
bool CrashMapsReader::Next(CrashMapping& mapping)
{
    while (FillLine())
        if (CrashParseMapsLine(m_line, mapping))
            return true;
    return false;
}

bool CrashFindMapping(std::uint64_t address, CrashMapping& mapping, char* pathOut,
                      std::size_t pathSize)
{
    CrashMapsReader maps;
    CrashMapping m;
    while (maps.Next(m)) {
        // The end is exclusive: an address equal to it belongs to the following mapping, if there
        // is one.
        if (address >= m.start && address < m.end) {
            mapping = m;
            CrashStrCopy(pathOut, pathSize, m.path);
            // m.path points into the reader, which is gone after the return, so the path is moved
            // to the caller's buffer.
            mapping.path = pathOut;
            return true;
        }
    }
    return false;
}

// A module is a run of neighbouring mappings with one path. The mapping that ends a run has
// already been read from the file, so it is kept in m_pending and examined first by the next call.
bool CrashModuleWalker::Next(CrashModule& module)
{
    CrashMapping m;
    for (;;) {
        if (m_hasPending) {
            m = m_pending;
            m_hasPending = false;
        } else if (!m_maps.Next(m)) {
            return false;
        }
        // A module starts where a file is mapped from its first byte, above the
        // last module's base.
        if (m.path[0] != '/' || m.offset != 0 || (m_lastBase != 0 && m.start <= m_lastBase))
            continue;
        unsigned char magic[4];
        // Read through the kernel because the mapping may be unreadable; data files that are
        // mapped from offset 0 fail the ELF test and are skipped.
        if (CrashSafeRead(m.start, magic, 4) != 4 || magic[0] != 0x7F || magic[1] != 'E' ||
            magic[2] != 'L' || magic[3] != 'F')
            continue;
        module.base = m.start;
        std::uint64_t end = m.end;
        CrashStrCopy(module.path, sizeof module.path, m.path);
        // Later mappings of the same file belong to the module; whatever comes
        // next is looked at again by the following call.
        CrashMapping next;
        while (m_maps.Next(next)) {
            // A nameless mapping ends the run too, so anonymous memory right behind a module is
            // not counted in its size.
            if (std::strcmp(next.path, module.path) != 0) {
                // Its path stays valid: the reader's line buffer is not
                // touched again before the next call takes it up.
                m_pending = next;
                m_hasPending = true;
                break;
            }
            // Mappings 0x1000-0x2000 and 0x2000-0x5000 give a size of 0x4000; a gap between two of
            // them would be counted in.
            end = next.end;
        }
        module.size = end - module.base;
        m_lastBase = module.base;
        return true;
    }
}

// 0 stands both for no tracer and for a text without the field.
int CrashParseTracerPid(const char* statusText)
{
    const char* p = FindField(statusText, "TracerPid");
    if (!p)
        return 0;
    SkipBlanks(p);
    return int(ParseDec(p));
}

bool CrashDebuggerAttached()
{
    char status[4096];
    // A status that cannot be read counts as no debugger.
    if (!ReadSmallFile("/proc/self/status", status, sizeof status))
        return false;
    return CrashParseTracerPid(status) != 0;
}

// Either text may be null; its fields then read as 0, and without selfStatus the whole address
// space counts as available.
void CrashParseMemory(const char* meminfo, const char* selfStatus, CrashMemoryStatus& status)
{
    bool found = false;
    status.totalPhys = FieldKiB(meminfo, "MemTotal", found);
    status.availPhys = FieldKiB(meminfo, "MemAvailable", found);
    // Kernels that do not report MemAvailable still have MemFree, a lower figure as it leaves out
    // reclaimable cache.
    if (!found)
        status.availPhys = FieldKiB(meminfo, "MemFree", found);
    status.totalSwap = FieldKiB(meminfo, "SwapTotal", found);
    status.availSwap = FieldKiB(meminfo, "SwapFree", found);
    // 8000 in total with 2000 available gives 75; a total of 0 would divide by zero and gives 0
    // instead.
    status.loadPercent = status.totalPhys
                             ? unsigned((status.totalPhys - status.availPhys) * 100 / status.totalPhys)
                             : 0;
    // The user half of the 48-bit x86-64 address space.
    status.totalVirtual = std::uint64_t(1) << 47;
    const std::uint64_t used = FieldKiB(selfStatus, "VmSize", found);
    // The comparison keeps the unsigned difference from wrapping round.
    status.availVirtual = used < status.totalVirtual ? status.totalVirtual - used : 0;
}

void CrashGetMemoryStatus(CrashMemoryStatus& status)
{
    char meminfo[8192];
    char self[4096];
    const bool haveMem = ReadSmallFile("/proc/meminfo", meminfo, sizeof meminfo);
    const bool haveSelf = ReadSmallFile("/proc/self/status", self, sizeof self);
    // A buffer whose read failed may be unfilled, so null is passed in its place.
    CrashParseMemory(haveMem ? meminfo : nullptr, haveSelf ? self : nullptr, status);
}

bool CrashGetOsVersion(CrashOsVersion& version)
{
    struct utsname names;
    if (uname(&names) != 0)
        return false;
    CrashStrCopy(version.name, sizeof version.name, names.sysname);
    // "6.1.0-18-amd64": the first three numbers.
    const char* p = names.release;
    version.major = unsigned(ParseDec(p));
    if (*p == '.')
        ++p;
    version.minor = unsigned(ParseDec(p));
    if (*p == '.')
        ++p;
    // A number that is missing reads as 0: "6.1-rc" gives 6, 1 and 0.
    version.build = unsigned(ParseDec(p));
    return true;
}

// Adds the zone offset stored by CrashPrepareSystem, as the C library's zone functions may take
// locks. The offset is the one in force at preparation.
void CrashLocalTime(std::int64_t unixSeconds, CrashTime& time)
{
    std::int64_t local = unixSeconds + g_zoneOffsetSeconds;
    std::int64_t days = local / 86400;
    std::int64_t rest = local % 86400;
    // Division rounds towards zero, so times before 1970 borrow a day: -1 at offset 0 becomes day
    // -1, second 86399, which is 1969-12-31 23:59:59.
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    CivilFromDays(days, time.year, time.month, time.day);
    time.hour = int(rest / 3600);
    time.minute = int(rest / 60 % 60);
    time.second = int(rest % 60);
}

std::int64_t CrashNow()
{
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec;
}

// The lookups here may take locks or allocate memory, which a signal handler must not do, so their
// answers are copied into globals.
void CrashPrepareSystem()
{
    tzset();
    const time_t now = time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local))
        g_zoneOffsetSeconds = local.tm_gmtoff;

    struct passwd entry;
    struct passwd* result = nullptr;
    char buffer[4096];
    // A user without an entry gives return value 0 with a null result, so both are tested before
    // USER is tried.
    if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &result) == 0 && result &&
        result->pw_name && result->pw_name[0])
        CrashStrCopy(g_userName, sizeof g_userName, result->pw_name);
    else if (const char* user = std::getenv("USER"); user && user[0])
        CrashStrCopy(g_userName, sizeof g_userName, user);

    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    g_processorCount = count > 0 ? int(count) : 1;
}

const char* CrashUserName()
{
    return g_userName;
}

int CrashProcessorCount()
{
    return g_processorCount;
}

int CrashProcessorType()
{
#if defined(__x86_64__)
    return 8664;
#else
    return 0;
#endif
}

int CrashThreadId()
{
    // The kernel's id for the thread; in the main thread it equals the process id.
    return int(syscall(SYS_gettid));
}

bool CrashProgramPath(char* out, std::size_t size)
{
    if (size == 0)
        return false;
    // readlink adds no terminator, so one byte is left for it.
    const ssize_t n = readlink("/proc/self/exe", out, size - 1);
    if (n <= 0) {
        out[0] = '\0';
        return false;
    }
    out[n] = '\0';
    return true;
}

int CrashCreateFile(const char* path)
{
    // An existing file of that name is emptied; a negative result means failure.
    return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

bool CrashWriteAll(int fd, const void* data, std::size_t count)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (count > 0) {
        // A write may take part of the data, so the loop goes on with the remainder.
        const ssize_t n = write(fd, bytes, count);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as failure, or the loop could spin without progress.
        if (n <= 0)
            return false;
        bytes += n;
        count -= std::size_t(n);
    }
    return true;
}

void CrashCloseFile(int fd)
{
    // Lets the result of a failed open be passed in.
    if (fd < 0)
        return;
    // Written through to the disk: the machine may be in trouble.
    fsync(fd);
    close(fd);
}

bool CrashMakeFolders(const char* path)
{
    char partial[PATH_MAX];
    // A path too long for the buffer is refused, since its cut form would name another folder.
    if (!CrashStrCopy(partial, sizeof partial, path) || partial[0] == '\0')
        return false;
    // Starts at the second character so that a leading slash does not yield an empty name: "/a/b"
    // makes "/a", then "/a/b".
    for (char* p = partial + 1;; ++p) {
        if (*p == '/' || *p == '\0') {
            const char saved = *p;
            *p = '\0';
            // Parents that already exist are the normal case and do not stop the walk.
            if (mkdir(partial, 0755) != 0 && errno != EEXIST)
                return false;
            *p = saved;
            if (saved == '\0')
                break;
        }
    }
    struct stat info;
    // mkdir also answers EEXIST when a plain file has the name, so the end result is checked to be
    // a folder.
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// On failure size and modified keep their old values; modified is in Unix seconds.
bool CrashFileInfo(const char* path, std::int64_t& size, std::int64_t& modified)
{
    struct stat info;
    if (stat(path, &info) != 0)
        return false;
    size = info.st_size;
    modified = info.st_mtime;
    return true;
}

bool CrashIsExecutable(const char* path)
{
    struct stat info;
    // Folders usually pass the X_OK test too, so the regular-file test is needed.
    return stat(path, &info) == 0 && S_ISREG(info.st_mode) && access(path, X_OK) == 0;
}

// True means that the child process was made, not that the program ran: the parent does not wait,
// and a failed execve shows only as the child's exit code 127.
bool CrashStartProgram(const char* path, const char* const* argv)
{
    // _Fork runs no fork handlers, so it is safe inside a signal handler.
    const pid_t child = _Fork();
    if (child < 0)
        return false;
    if (child == 0) {
        // A session of its own detaches the child from the terminal's signals, such as Ctrl+C.
        setsid();
        sigset_t none;
        sigemptyset(&none);
        // The signal mask survives execve; without this the new program would start with the
        // handler's signals still blocked.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // Closes every descriptor from 3 up, so the program inherits just the standard streams.
        syscall(SYS_close_range, 3U, ~0U, 0U);
        execve(path, const_cast<char* const*>(argv), environ);
        // Ends at once, without running exit handlers or flushing stream buffers copied from the
        // parent.
        _exit(127);
    }
    return true;
}

void CrashDebugOutput(const char* text)
{
    // Descriptor 2 is standard error; a null text has length 0 and writes nothing.
    CrashWriteAll(2, text, CrashStrLen(text));
}
