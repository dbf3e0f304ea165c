// Small POSIX helpers: whole reads and writes, a free-space guard, the read-only
// mapping of an archive, and the wording of system errors.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <sys/types.h>

namespace ostrel::io {

// "No such file or directory (os error 2)"
std::string systemErrorText(int error);

struct ReadResult
{
    std::size_t count = 0;
    int error = 0;
};

// Reads until `size` bytes or the end of the input.
ReadResult readFull(int fd, std::uint8_t *buffer, std::size_t size);
// 0 on success, else the errno of the failed write.
int writeAll(int fd, const std::uint8_t *data, std::size_t size);

// Refuses writes that the file system cannot hold, so a hostile archive that expands
// without end stops with an error instead of filling the disk.
class FreeSpace
{
public:
    explicit FreeSpace(int fd)
        : m_fd(fd)
    { }
    // 0 when `size` more bytes fit, else ENOSPC.
    int reserve(std::size_t size);

private:
    int m_fd;
    std::uint64_t m_budget = 0;
};

struct FileId
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileId &) const = default;
};

FileId fileIdOf(int fd);

// A read-only private mapping of a whole file.
class MappedFile
{
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    // Empty string on success, else the error text for the command's message.
    std::string open(const std::string &path);

    std::span<const std::uint8_t> bytes() const { return {m_data, m_size}; }
    FileId id() const { return m_id; }

private:
    const std::uint8_t *m_data = nullptr;
    std::size_t m_size = 0;
    FileId m_id;
};

} // namespace ostrel::io
