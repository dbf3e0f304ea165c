/*
 * Wraps POSIX reads, writes, mapping and free-space queries so that callers get errno values or
 * error text as results. Descriptors passed in stay open and belong to the caller, while
 * MappedFile owns its mapping and releases it on destruction.
 */
#include "fileio.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace ostrel::io {

std::string systemErrorText(int error)
{
    return std::string(std::strerror(error)) + " (os error " + std::to_string(error) + ")";
}

ReadResult readFull(int fd, std::uint8_t *buffer, std::size_t size)
{
    ReadResult result;
    while (result.count < size) {
        const ssize_t n = ::read(fd, buffer + result.count, size - result.count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result.error = errno;
            return result;
        }
        if (n == 0)
            break;
        result.count += static_cast<std::size_t>(n);
    }
    return result;
}

int writeAll(int fd, const std::uint8_t *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

// Counts a cached allowance down and asks the file system only when it runs short. With 1000 free
// blocks of 4096 bytes, 51 chunks of 80000 fit, and the 52nd makes it ask again; the new figure
// replaces the 16000 bytes left.
int FreeSpace::reserve(std::size_t size)
{
    if (size <= m_budget) {
        m_budget -= size;
        return 0;
    }
    struct statvfs info;
    if (::fstatvfs(m_fd, &info) != 0) {
        // Not a file system we can ask (a pipe, say): the writes themselves will tell.
        m_budget = UINT64_MAX;
    } else {
        m_budget = std::uint64_t(info.f_bavail) * info.f_frsize;
    }
    if (size > m_budget)
        return ENOSPC;
    m_budget -= size;
    return 0;
}

// A failed fstat gives device 0 and inode 0, so two failures compare equal.
FileId fileIdOf(int fd)
{
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return {};
    return {info.st_dev, info.st_ino};
}

MappedFile::~MappedFile()
{
    if (m_data)
        ::munmap(const_cast<std::uint8_t *>(m_data), m_size);
}

std::string MappedFile::open(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return systemErrorText(errno);
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return systemErrorText(error);
    }
    m_id = {info.st_dev, info.st_ino};
    if (info.st_size == 0) {
        ::close(fd);
        return "memory map must have a non-zero length";
    }
    void *data = ::mmap(nullptr, static_cast<std::size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    // Saved before close, which may change errno; the mapping itself outlives the descriptor.
    const int error = errno;
    ::close(fd);
    if (data == MAP_FAILED)
        return systemErrorText(error);
    // Set only on success: MAP_FAILED is not null, so the destructor would try to unmap it.
    m_data = static_cast<const std::uint8_t *>(data);
    m_size = static_cast<std::size_t>(info.st_size);
    return {};
}

} // namespace ostrel::io
