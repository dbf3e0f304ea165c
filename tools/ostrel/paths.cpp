/*
 * Takes path strings apart by text alone, without touching the file system. The extension
 * functions share one search for the dot, so they agree on what counts as an extension.
 */
#include "archivecommands.h"

namespace ostrel::archive {

namespace {

// Position of the extension's dot in the file name, or npos. A leading dot starts a
// hidden name, not an extension.
std::size_t extensionDot(const std::string &path)
{
    const std::size_t nameStart = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
    const std::size_t dot = path.rfind('.');
    // A dot before the name belongs to a folder: in "a.d/file" the dot is at 1 and the name starts
    // at 4.
    if (dot == std::string::npos || dot <= nameStart || nameStart == path.size())
        return std::string::npos;
    // In ".." the second dot lies past the name's start, so the test above lets it through.
    if (path.compare(nameStart, std::string::npos, "..") == 0)
        return std::string::npos;
    return dot;
}

} // namespace

bool isEncryptedPath(const std::string &path)
{
    const std::size_t dot = extensionDot(path);
    return dot != std::string::npos && path.compare(dot + 1, std::string::npos, "cbz") == 0;
}

std::string fileNameOf(const std::string &path)
{
    std::string trimmed = path;
    // Trailing slashes go first, so "a/b//" gives "b"; "/" alone gives an empty name.
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const std::size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string withExtension(const std::string &path, const std::string &extension)
{
    const std::size_t dot = extensionDot(path);
    return (dot == std::string::npos ? path : path.substr(0, dot)) + "." + extension;
}

std::string stemOf(const std::string &path)
{
    const std::string name = fileNameOf(path);
    const std::size_t dot = extensionDot(name);
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace ostrel::archive
