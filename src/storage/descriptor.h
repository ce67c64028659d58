/*
 * Wraps the system calls that the storage code shares: error texts, complete writes, descriptor
 * ownership and file identities. Errors travel as errno values until systemText() words them for
 * the player.
 */
#pragma once

#include "programfolder.h"

#include <QString>

#include <cerrno>
#include <cstring>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

// The system calls' small helpers, shared by the program folder's readers and writers.
namespace Storage {

inline QString systemText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Writes all bytes, going on after a short write or an interruption.
inline bool writeAll(int fd, const char *data, qint64 size, const std::function<int()> &fault, int *error)
{
    while (size > 0) {
        // Asked before each write, so a non-zero errno value from fault() can stop the work
        // partway; bytes already written stay in the file.
        if (const int injected = fault()) {
            *error = injected;
            return false;
        }
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            *error = errno;
            return false;
        }
        // A write that takes nothing would repeat for ever, so it is reported as a full disk.
        if (written == 0) {
            *error = ENOSPC;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Owns one descriptor and closes it on destruction; -1 means none. It cannot be copied, since two
// owners would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int get() const { return m_fd; }
    // Hands the descriptor to the caller, who must then close it.
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// Device and inode tell which file it is, size and modification time whether it changed. The time
// is in nanoseconds: 2 s and 5 ns become 2000000005.
inline ProgramFolder::Identity identityOf(const struct stat &info)
{
    return {static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino), static_cast<qint64>(info.st_size),
            static_cast<qint64>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

} // namespace Storage
