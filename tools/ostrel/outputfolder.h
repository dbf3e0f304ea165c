// Writing below an output folder without ever leaving it: entry names are checked
// before anything is created, and every folder and file below the root is opened
// relative to its parent without following symbolic links.
#pragma once

#include "fileio.h"

#include <string>

namespace ostrel::out {

// Why an entry's name cannot be written inside the output folder, or null when it can:
// an absolute name or one that climbs with ".." leads out of the folder; an empty name,
// or one whose last component is empty or ".", names a folder instead of a file.
const char *refusedNameReason(const std::string &name);

// "dir" + "name" -> "dir/name", as the questions and messages show it.
std::string joinPath(const std::string &folder, const std::string &name);

// Creates `path` and every missing parent (0777 before the umask); 0 or an errno.
int createFolderAll(const std::string &path);

class OutputFolder
{
public:
    OutputFolder() = default;
    ~OutputFolder();
    OutputFolder(const OutputFolder &) = delete;
    OutputFolder &operator=(const OutputFolder &) = delete;

    // Opens the folder the user named (links in that path are the user's choice).
    int open(const std::string &path);

    // Creates the folders leading to the entry's file; 0 or an errno.
    int createParents(const std::string &name);

    enum class Mode { Truncate, Append };
    struct OpenedFile
    {
        int fd = -1;
        std::string error; // text for the command's message when fd < 0
    };
    // Opens the entry's regular file for writing, creating it when missing. A file
    // that is the archive being read (`archive`) is refused, never truncated.
    OpenedFile openFile(const std::string &name, Mode mode, io::FileId archive);

private:
    // The folder that holds the entry's file, or -1 with errno set.
    int openParent(const std::string &name, bool create, std::string &leaf);

    int m_fd = -1;
};

extern const char *const kSameFileError;
extern const char *const kNotRegularFileError;

} // namespace ostrel::out
