/*
 * Lists, extracts and deciphers archives, turning each result into an exit status. Plain archives
 * are mapped and parsed in place. Listing an enciphered one deciphers only its header and file
 * list in memory, while extracting one first writes a plain copy to disk and then goes on as for a
 * plain archive. Extraction checks every name, creates the files empty, and only then lets the
 * data walk feed decoded blocks to an EntryWriter. A declined question ends a command with status
 * 0, and errors end it through one shared helper with status 1.
 */
#include "archivecommands.h"

#include "archiveformat.h"
#include "desdecrypt.h"
#include "fileio.h"
#include "outputfolder.h"
#include "terminal.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ostrel::archive {

const char *const kNotArchiveError = "Not a CBV archive";

namespace {

const char *const kWrongPasswordError = "Wrong password";
const char *const kShortFileError = "failed to fill whole buffer";
const char *const kEmptyPasswordError = "Empty password";

// Gives back 1 so that a command can report and leave in a single return statement.
int fail(const CommandOptions &options, const std::string &error)
{
    std::printf("%s: %s\n", options.filename.c_str(), error.c_str());
    std::fflush(stdout);
    return 1;
}

// Sole owner of a descriptor, with any negative number meaning none. Copying is deleted because
// two owners would close the same number twice, and the second close could hit a file opened in
// between.
class FileDescriptor
{
public:
    explicit FileDescriptor(int fd = -1)
        : m_fd(fd)
    { }
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    int get() const { return m_fd; }
    // Closes the old descriptor before taking the new one, so the number already held must not be
    // passed in.
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd;
};

// The key, or an error text; the password itself is wiped before this returns.
std::optional<decrypt::DesKey> keyFromPrompt(std::string &error)
{
    std::optional<std::string> password = ask_password();
    std::optional<decrypt::DesKey> key;
    if (password) {
        key = decrypt::create_key(
            {reinterpret_cast<const std::uint8_t *>(password->data()), password->size()});
        // The key is made from a view into this string, so the wipe has to come after create_key.
        wipe(*password);
    }
    if (!key)
        error = kEmptyPasswordError;
    return key;
}

void printNames(const std::vector<cbv::CbvEntry> &entries)
{
    for (const cbv::CbvEntry &entry : entries) {
        std::fwrite(entry.name.data(), 1, entry.name.size(), stdout);
        std::fputc('\n', stdout);
    }
    std::fflush(stdout);
}

// Reads just the front of the file, so the cost does not grow with the archived data. The password
// is asked for first, which means that a missing file is reported only after the prompt.
int listEncrypted(const CommandOptions &options)
{
    std::string error;
    const std::optional<decrypt::DesKey> key = keyFromPrompt(error);
    if (!key)
        return fail(options, error);
    FileDescriptor file(::open(options.filename.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        return fail(options, io::systemErrorText(errno));

    // A file of fewer than 8 bytes leaves the rest of the buffer zero and is judged by the header
    // check below, not by the read.
    std::uint8_t head[cbv::kHeaderSize] = {};
    if (const io::ReadResult read = io::readFull(file.get(), head, sizeof head); read.error != 0)
        return fail(options, io::systemErrorText(read.error));
    std::vector<std::uint8_t> plainHead;
    decrypt::decrypt(head, *key, plainHead);
    const cbv::Parsed<cbv::CbvHeader> header = cbv::header(plainHead);
    // The signature is the only test of the key: a wrong one turns the first two bytes into
    // something else. A file that was never an archive gets the same message.
    if (!header.complete())
        return fail(options, kWrongPasswordError);

    // Both factors come from small fields, so even a nonsense header asks for at most 65535 * 255
    // bytes, about 16 MB. Three entries of 140 bytes give 420.
    const std::size_t listSize = std::size_t(header.value.fileCount) * header.value.entrySize;
    std::vector<std::uint8_t> list(listSize);
    const io::ReadResult read = io::readFull(file.get(), list.data(), listSize);
    if (read.error != 0)
        return fail(options, io::systemErrorText(read.error));
    if (read.count < listSize)
        return fail(options, kShortFileError);
    std::vector<std::uint8_t> plainList;
    decrypt::decrypt(list, *key, plainList);
    const auto entries = cbv::file_list(plainList, header.value.fileCount, header.value.entrySize);
    // An entry size below 140 with a count above zero is refused here, since the header parser
    // accepts any size.
    if (!entries.complete())
        return fail(options, kNotArchiveError);
    printNames(entries.value);
    return 0;
}

// Streams each entry's decoded blocks into its file, opened anew per entry.
class EntryWriter
{
public:
    // Keeps references to the folder and the entries, so both must outlive the writer.
    EntryWriter(out::OutputFolder &folder, const std::vector<cbv::CbvEntry> &entries, io::FileId archive)
        : m_folder(folder)
        , m_entries(entries)
        , m_archive(archive)
    { }

    // Expects the blocks of one entry to arrive together, as the walk delivers them. Files are
    // opened for appending, so extract must have emptied them beforehand or old contents would
    // stay in front of the new.
    bool write(std::size_t entryIndex, cbv::Bytes decoded)
    {
        // m_current starts at 0, so for the first entry the index alone would look as if its file
        // were open; the descriptor test covers that case.
        if (entryIndex != m_current || m_file.get() < 0) {
            // Closing the previous file first keeps at most one output open, however many entries
            // there are.
            m_file.reset();
            m_current = entryIndex;
            out::OutputFolder::OpenedFile opened
                = m_folder.openFile(m_entries[entryIndex].name, out::OutputFolder::Mode::Append, m_archive);
            if (opened.fd < 0) {
                m_error = opened.error;
                return false;
            }
            m_file.reset(opened.fd);
            m_space = std::make_unique<io::FreeSpace>(opened.fd);
        }
        // Space is reserved before the write, so a failed reservation stops the block before any
        // of its bytes are written.
        int error = m_space->reserve(decoded.size());
        if (error == 0)
            error = io::writeAll(m_file.get(), decoded.data(), decoded.size());
        if (error != 0) {
            // The sink can only answer true or false, so the text waits here until extract fetches
            // it after a stopped walk.
            m_error = io::systemErrorText(error);
            return false;
        }
        return true;
    }

    const std::string &error() const { return m_error; }

private:
    out::OutputFolder &m_folder;
    const std::vector<cbv::CbvEntry> &m_entries;
    io::FileId m_archive;
    std::size_t m_current = 0;
    FileDescriptor m_file;
    std::unique_ptr<io::FreeSpace> m_space;
    std::string m_error;
};

// An explicit output wins over the folder named after the archive, and the current folder is the
// last resort.
std::string outputFolderFor(const CommandOptions &options)
{
    if (options.output)
        return *options.output;
    if (options.createDir)
        return stemOf(options.filename);
    return ".";
}

} // namespace

int list(const CommandOptions &options)
{
    if (isEncryptedPath(options.filename))
        return listEncrypted(options);
    io::MappedFile archive;
    if (std::string error = archive.open(options.filename); !error.empty())
        return fail(options, error);
    // Only the header and file list are parsed, so damage in the data area does not stop a
    // listing.
    const auto entries = cbv::extract_file_list(archive.bytes());
    if (!entries.complete())
        return fail(options, kNotArchiveError);
    printNames(entries.value);
    return 0;
}

// The steps run from harmless to destructive: parse, check names, ask, make folders, empty the
// files, decode. Moving one forward could leave changes behind for an archive that is then refused
// or declined.
int extract(const CommandOptions &options)
{
    const std::string folder = outputFolderFor(options);
    std::string archivePath = options.filename;
    if (isEncryptedPath(options.filename)) {
        // The plain copy goes into the output folder, so that folder must exist before
        // deciphering. The copy is not removed after extraction.
        if (int error = out::createFolderAll(folder); error != 0)
            return fail(options, io::systemErrorText(error));
        archivePath = out::joinPath(folder, withExtension(fileNameOf(options.filename), "cbv"));
        std::string error;
        switch (
            decrypt_archive(options.filename, archivePath, options.noConfirm, OutputLinks::Refuse, error)) {
        case DecryptOutcome::Declined:
            return 0;
        case DecryptOutcome::Failed:
            return fail(options, error);
        case DecryptOutcome::Done:
            break;
        }
    }

    io::MappedFile archive;
    if (std::string error = archive.open(archivePath); !error.empty())
        return fail(options, error);
    const auto list = cbv::extract_file_list(archive.bytes());
    if (!list.complete())
        return fail(options, kNotArchiveError);
    const std::vector<cbv::CbvEntry> &entries = list.value;
    // Nothing is written when one entry may not be: the archive is refused whole.
    for (const cbv::CbvEntry &entry : entries) {
        if (const char *reason = out::refusedNameReason(entry.name))
            return fail(options, "Refused to extract the entry \"" + entry.name + "\": " + reason);
    }
    if (entries.empty())
        return 0;
    // One question, about the first entry's path, stands for the whole archive; the other files
    // are not asked about.
    if (!options.noConfirm && !ask_override_file(out::joinPath(folder, entries.front().name)))
        return 0;

    if (int error = out::createFolderAll(folder); error != 0)
        return fail(options, io::systemErrorText(error));
    out::OutputFolder output;
    if (int error = output.open(folder); error != 0)
        return fail(options, io::systemErrorText(error));
    // All parent folders are made before the first file, so a folder that cannot be created fails
    // before any file is emptied.
    for (const cbv::CbvEntry &entry : entries) {
        if (int error = output.createParents(entry.name); error != 0)
            return fail(options, io::systemErrorText(error));
    }
    for (const cbv::CbvEntry &entry : entries) {
        // Emptying every file first shows an unwritable one before decoding starts. The archive's
        // id goes along so that an output that is the archive itself can be told apart: truncating
        // it would destroy the data still to be read.
        const out::OutputFolder::OpenedFile created
            = output.openFile(entry.name, out::OutputFolder::Mode::Truncate, archive.id());
        if (created.fd < 0)
            return fail(options, created.error);
        ::close(created.fd);
    }

    // The data area is a view into the mapped file, so the mapping has to stay open until the walk
    // ends.
    EntryWriter writer(output, entries, archive.id());
    const auto outcome = cbv::walk_data_area(list.rest, entries,
        [&writer](std::size_t index, cbv::Bytes decoded) { return writer.write(index, decoded); });
    switch (outcome) {
    case cbv::WalkOutcome::Succeeded:
        return 0;
    case cbv::WalkOutcome::NotArchive:
        return fail(options, kNotArchiveError);
    case cbv::WalkOutcome::Stopped:
        return fail(options, writer.error());
    }
    return 0;
}

// Leaves `error` untouched when the user declines. An output already begun is not removed here on
// failure.
DecryptOutcome decrypt_archive(const std::string &archivePath, const std::optional<std::string> &outputPath,
    bool noConfirm, OutputLinks links, std::string &error)
{
    const std::string output = outputPath ? *outputPath : withExtension(archivePath, "cbv");
    if (!noConfirm && !ask_override_file(output))
        return DecryptOutcome::Declined;
    const std::optional<decrypt::DesKey> key = keyFromPrompt(error);
    if (!key)
        return DecryptOutcome::Failed;

    // The input is opened before folders or output are created, so a missing archive leaves
    // nothing new behind.
    FileDescriptor input(::open(archivePath.c_str(), O_RDONLY | O_CLOEXEC));
    if (input.get() < 0) {
        error = io::systemErrorText(errno);
        return DecryptOutcome::Failed;
    }
    const std::size_t slash = output.rfind('/');
    // "a/b/x.cbv" creates "a/b"; "x.cbv" has no folder part, and "/x.cbv" has its slash at 0,
    // where the root needs no creating.
    if (slash != std::string::npos && slash > 0) {
        if (int folderError = out::createFolderAll(output.substr(0, slash)); folderError != 0) {
            error = io::systemErrorText(folderError);
            return DecryptOutcome::Failed;
        }
    }
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link; links
    // among the folders above it are still followed.
    if (links == OutputLinks::Refuse)
        flags |= O_NOFOLLOW;
    // Opened without truncation: the output may turn out to be the input itself.
    FileDescriptor plain(::open(output.c_str(), flags, 0666));
    if (plain.get() < 0) {
        error = io::systemErrorText(errno);
        return DecryptOutcome::Failed;
    }
    // Comparing open descriptors catches one file reached by two different paths. It must come
    // before the truncation below, which would otherwise empty the input.
    if (io::fileIdOf(plain.get()) == io::fileIdOf(input.get())) {
        error = out::kSameFileError;
        return DecryptOutcome::Failed;
    }
    struct stat info;
    // Only a regular file is truncated, so a device or pipe can serve as output.
    if (::fstat(plain.get(), &info) == 0 && S_ISREG(info.st_mode) && ::ftruncate(plain.get(), 0) != 0) {
        error = io::systemErrorText(errno);
        return DecryptOutcome::Failed;
    }
    const decrypt::FileRunResult run = decrypt::decipherFile(input.get(), plain.get(), *key);
    if (run.error != 0) {
        error = io::systemErrorText(run.error);
        return DecryptOutcome::Failed;
    }
    return DecryptOutcome::Done;
}

// An output path that is a symbolic link is written through here, unlike in extract.
int decrypt(const CommandOptions &options)
{
    std::string error;
    const DecryptOutcome outcome
        = decrypt_archive(options.filename, options.output, options.noConfirm, OutputLinks::Follow, error);
    return outcome == DecryptOutcome::Failed ? fail(options, error) : 0;
}

} // namespace ostrel::archive
