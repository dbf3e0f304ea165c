// The three commands of the tool. Each prints its failure as one line on standard
// output ("<archive as typed>: <error>") and gives the exit status.
#pragma once

#include <optional>
#include <string>

namespace ostrel::archive {

struct CommandOptions
{
    std::string filename; // as typed; prefix of every message
    std::optional<std::string> output;
    bool createDir = false;
    bool noConfirm = false;
};

int list(const CommandOptions &options);
int extract(const CommandOptions &options);
int decrypt(const CommandOptions &options);

enum class DecryptOutcome { Done, Declined, Failed };

enum class OutputLinks { Follow, Refuse };

// Deciphers the archive into `outputPath` (default: the archive with the extension "cbv");
// on failure `error` holds the text for the command's message.
DecryptOutcome decrypt_archive(const std::string &archivePath, const std::optional<std::string> &outputPath,
    bool noConfirm, OutputLinks links, std::string &error);

// Path helpers, by the file-name rules of the command line.
bool isEncryptedPath(const std::string &path);
std::string fileNameOf(const std::string &path);
std::string withExtension(const std::string &path, const std::string &extension);
std::string stemOf(const std::string &path);

extern const char *const kNotArchiveError;

} // namespace ostrel::archive
