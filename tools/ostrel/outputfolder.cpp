/*
 * Creates files below an output folder from slash-separated names, and turns down names and
 * targets that must not be written. The folder itself is made by path with createFolderAll, which
 * accepts links to folders; inside it, OutputFolder walks from an open descriptor one part at a
 * time and refuses links. A name goes through refusedNameReason, then createParents, then
 * openFile, which does not make missing folders.
 */
#include "outputfolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace ostrel::out {

const char *const kSameFileError = "Output file is the archive being read";
const char *const kNotRegularFileError = "Output path is not a regular file";

namespace {

// Keeps empty parts: "a//b/" gives "a", "", "b", "". The result has at least one element, so
// back() is valid even for an empty name.
std::vector<std::string> components(const std::string &name)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = name.find('/', start);
        parts.push_back(name.substr(start, slash - start));
        if (slash == std::string::npos)
            return parts;
        start = slash + 1;
    }
}

bool isFolder(const std::string &path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

const char *refusedNameReason(const std::string &name)
{
    static const char *const leavesFolder = "its path leads outside the output folder";
    if (!name.empty() && name.front() == '/')
        return leavesFolder;
    const std::vector<std::string> parts = components(name);
    for (const std::string &part : parts) {
        // Compared as a whole part, so "a..b" is accepted.
        if (part == "..")
            return leavesFolder;
    }
    if (parts.back().empty() || parts.back() == ".")
        return "its path names a folder, not a file";
    return nullptr;
}

std::string joinPath(const std::string &folder, const std::string &name)
{
    if (folder.empty() || folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

// Tries the path itself first and goes up a level only on ENOENT. If just "out" exists, the first
// mkdir of "out/a/b" fails, the recursive call makes "out/a", and the second mkdir succeeds.
int createFolderAll(const std::string &path)
{
    if (path.empty() || isFolder(path))
        return 0;
    if (::mkdir(path.c_str(), 0777) == 0)
        return 0;
    if (errno == EEXIST)
        return isFolder(path) ? 0 : EEXIST;
    if (errno != ENOENT)
        return errno;
    std::string parent = path;
    while (!parent.empty() && parent.back() == '/')
        parent.pop_back();
    const std::size_t slash = parent.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return ENOENT;
    if (int error = createFolderAll(parent.substr(0, slash)); error != 0)
        return error;
    if (::mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && isFolder(path)))
        return 0;
    return errno;
}

OutputFolder::~OutputFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

int OutputFolder::open(const std::string &path)
{
    m_fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return m_fd < 0 ? errno : 0;
}

// Returns a descriptor the caller must close, or -1 with errno set. Empty and "." parts are
// skipped, but ".." is walked like any other part, so names must have passed refusedNameReason.
int OutputFolder::openParent(const std::string &name, bool create, std::string &leaf)
{
    const std::vector<std::string> parts = components(name);
    leaf = parts.back();
    // Each step closes the descriptor it came from, so the walk starts on a copy and m_fd stays
    // open.
    int fd = ::dup(m_fd);
    if (fd < 0)
        return -1;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string &part = parts[i];
        if (part.empty() || part == ".")
            continue;
        if (create && ::mkdirat(fd, part.c_str(), 0777) != 0 && errno != EEXIST) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return -1;
        }
        // A link already standing in the output folder is never followed (ELOOP).
        const int next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int error = errno;
        struct stat info;
        // Linux reports ENOTDIR for a link opened with both O_DIRECTORY and O_NOFOLLOW, so the
        // entry is looked at again while fd is still open.
        if (next < 0 && error == ENOTDIR && ::fstatat(fd, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISLNK(info.st_mode))
            error = ELOOP; // name the refused link, not the folder it points to
        ::close(fd);
        if (next < 0) {
            errno = error;
            return -1;
        }
        fd = next;
    }
    return fd;
}

int OutputFolder::createParents(const std::string &name)
{
    std::string leaf;
    const int fd = openParent(name, true, leaf);
    if (fd < 0)
        return errno;
    ::close(fd);
    return 0;
}

OutputFolder::OpenedFile OutputFolder::openFile(const std::string &name, Mode mode, io::FileId archive)
{
    OpenedFile result;
    std::string leaf;
    const int parent = openParent(name, false, leaf);
    if (parent < 0) {
        result.error = io::systemErrorText(errno);
        return result;
    }
    // O_NONBLOCK keeps a FIFO planted in the folder from blocking the open.
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    // The last fcntl writes back O_APPEND alone from flags, which drops O_NONBLOCK for the writes
    // that follow.
    if (mode == Mode::Append)
        flags |= O_APPEND;
    // O_TRUNC is left out: it would empty the file before the checks below can tell that it is the
    // archive.
    const int fd = ::openat(parent, leaf.c_str(), flags, 0666);
    const int error = errno;
    ::close(parent);
    if (fd < 0) {
        result.error = io::systemErrorText(error);
        return result;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        result.error = kNotRegularFileError;
        return result;
    }
    // Device and inode match even when the archive is reached through another name, such as a hard
    // link.
    if (io::FileId {info.st_dev, info.st_ino} == archive) {
        ::close(fd);
        result.error = kSameFileError;
        return result;
    }
    if (mode == Mode::Truncate && ::ftruncate(fd, 0) != 0) {
        const int truncateError = errno;
        ::close(fd);
        result.error = io::systemErrorText(truncateError);
        return result;
    }
    ::fcntl(fd, F_SETFL, flags & O_APPEND);
    result.fd = fd;
    return result;
}

} // namespace ostrel::out
