// List, extract and decrypt through the built program, on archives from the test encoder.
#include "cbvencoder.h"
#include "fileio.h"
#include "ostrelprocess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ostrel::testing;
using namespace ostrel::testenc;
namespace fs = std::filesystem;

namespace {

const std::string kPassword = "Caro-Kann 1.e4 c6";

// One file in three guises: the name bytes the archive stores, the path the program has to print
// and create, and the contents that must come back.
struct Sample
{
    // Goes into the archive byte for byte: backslashes part the folders, and letters beyond ASCII
    // take a single byte.
    std::string rawName;
    // UTF-8 with forward slashes. The stored 0x80 has to come out as the euro sign and 0xE9 as an
    // accented e, as in Windows-1252.
    std::string extractedName;
    Buffer contents;
    std::vector<Method> methods;
};

// Files that between them use every block method, alone and mixed within one file.
std::vector<Sample> samples()
{
    // At 16384 bytes a block the 70000 bytes of club.cbh make five blocks: four full ones, one per
    // method, and a last of 4464 bytes that is Stored again. The empty file still gets one block,
    // since encodeFile writes before it tests for the end.
    return {
        {"club.cbh", "club.cbh", sampleData(70000, 1),
            {Method::Stored, Method::Lz, Method::Huffman, Method::HuffmanLz}},
        {"games\\2024\\open.cbg", "games/2024/open.cbg", sampleData(40000, 2), {Method::Lz}},
        {"games\\2024\\open.cba", "games/2024/open.cba", sampleData(33000, 3), {Method::Huffman}},
        {"games\\players.cbp", "games/players.cbp", sampleData(20000, 4), {Method::HuffmanLz}},
        {"notes \x80 caf\xe9.txt", "notes \u20ac caf\u00e9.txt", sampleData(5000, 5), {Method::Stored}},
        {"empty.cbj", "empty.cbj", {}, {Method::Lz}},
    };
}

// Gives the same bytes on each call because sampleData depends on size and seed alone, so tests
// may build it again to compare. Its size must be a multiple of eight, or encipher throws.
Buffer sampleArchive()
{
    std::vector<ArchiveEntry> entries;
    for (const Sample &s : samples())
        entries.push_back({s.rawName, encodeFile(s.contents, s.methods, 16384), 0});
    return buildArchive(entries);
}

Buffer archiveWithNames(const std::vector<std::string> &names)
{
    std::vector<ArchiveEntry> entries;
    for (const std::string &name : names)
        entries.push_back({name, encodeBlock(Buffer {'x'}, Method::Stored), 0});
    return buildArchive(entries);
}

std::string listing()
{
    std::string out;
    for (const Sample &s : samples())
        out += s.extractedName + "\n";
    return out;
}

// A failed ASSERT_TRUE leaves only this helper, so the calling test runs on. Files besides the
// samples go unnoticed, which lets the encrypted case pass although the plain t.cbv lies in the
// same folder.
void expectExtracted(const fs::path &folder)
{
    for (const Sample &s : samples()) {
        const fs::path path = folder / fs::u8path(s.extractedName);
        ASSERT_TRUE(fs::is_regular_file(path)) << path;
        EXPECT_EQ(readFile(path), s.contents) << path;
    }
}

// Folders count as well as files, so a result of zero means that not even an empty subfolder was
// made.
std::size_t countFiles(const fs::path &folder)
{
    std::size_t count = 0;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
        ++count;
    return count;
}

std::string arg(const fs::path &path)
{
    return path.string();
}

} // namespace

TEST(OstrelExtract, EveryBlockMethodGivesTheOriginalFiles)
{
    TempFolder temp;
    writeFile(temp / "t.cbv", sampleArchive());
    fs::create_directory(temp / "D");
    const RunResult run
        = runOstrel({"x", arg(temp / "t.cbv"), "--output=" + arg(temp / "D"), "--no-confirm"});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    expectExtracted(temp / "D");

    // The application's own form of the command; existing files are rewritten.
    writeFile(temp / "D" / "club.cbh", Buffer(100000, 'z'));
    // The file in the way holds 100000 bytes against 70000 in the archive, so the comparison
    // succeeds only if the old tail is cut off and not merely overwritten.
    const RunResult again
        = runOstrel({"extract", arg(temp / "t.cbv"), "--output=" + arg(temp / "D"), "--no-confirm"});
    EXPECT_EQ(again.status, 0);
    expectExtracted(temp / "D");
}

// The third argument of runOstrel is the working folder. Keeping archives and work apart shows
// that output follows the current folder, not the place of the archive.
TEST(OstrelExtract, DefaultAndCreatedFolders)
{
    TempFolder temp;
    fs::create_directories(temp / "archives");
    writeFile(temp / "archives" / "club.cbv", sampleArchive());
    fs::create_directory(temp / "work");

    // --create-dir: a folder named after the file's stem, in the current folder.
    RunResult run = runOstrel({"x", "../archives/club.cbv", "-c", "--no-confirm"}, {}, temp / "work");
    EXPECT_EQ(run.status, 0) << run.out;
    expectExtracted(temp / "work" / "club");

    // No folder given: the current one.
    fs::create_directory(temp / "here");
    // Neither --no-confirm nor an answer is given, which works because the folder is empty and
    // nothing has to be overridden.
    run = runOstrel({"x", "../archives/club.cbv"}, {}, temp / "here");
    EXPECT_EQ(run.status, 0) << run.out;
    expectExtracted(temp / "here");
}

TEST(OstrelList, NamesInListOrder)
{
    TempFolder temp;
    writeFile(temp / "t.cbv", sampleArchive());
    for (const char *command : {"l", "list"}) {
        const RunResult run = runOstrel({command, arg(temp / "t.cbv")});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, listing());
    }
    // An empty file list prints nothing.
    writeFile(temp / "none.cbv", buildArchive(std::vector<ArchiveEntry> {}));
    const RunResult none = runOstrel({"l", arg(temp / "none.cbv")});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "");
}

TEST(OstrelDecrypt, KnownPasswordGivesThePlainArchive)
{
    TempFolder temp;
    const Buffer plain = sampleArchive();
    writeFile(temp / "t.cbz", encipher(plain, kPassword));

    // The folder out does not exist yet, so the program has to create it on the way to the output
    // file.
    RunResult run
        = runOstrel({"d", arg(temp / "t.cbz"), "--output=" + arg(temp / "out" / "plain.cbv"), "--no-confirm"},
            kPassword + "\n");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "Password:\n");
    EXPECT_EQ(readFile(temp / "out" / "plain.cbv"), plain);

    // Without --output the plain archive lands next to the encrypted one; a password
    // line without a line feed counts whole.
    run = runOstrel({"d", arg(temp / "t.cbz")}, kPassword);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(readFile(temp / "t.cbv"), plain);
}

TEST(OstrelDecrypt, EncryptedArchivesListAndExtract)
{
    TempFolder temp;
    writeFile(temp / "t.cbz", encipher(sampleArchive(), kPassword));

    RunResult run = runOstrel({"l", arg(temp / "t.cbz")}, kPassword + "\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "Password:\n" + listing());

    fs::create_directory(temp / "D");
    run = runOstrel(
        {"x", arg(temp / "t.cbz"), "--output=" + arg(temp / "D"), "--no-confirm"}, kPassword + "\n");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out, "Password:\n");
    expectExtracted(temp / "D");
    // Extracting leaves the deciphered archive beside the files, named after the encrypted one
    // with the ending changed to .cbv.
    EXPECT_EQ(readFile(temp / "D" / "t.cbv"), sampleArchive());
}

TEST(OstrelDecrypt, WrongAndEmptyPasswords)
{
    TempFolder temp;
    const std::string archive = arg(temp / "t.cbz");
    writeFile(temp / "t.cbz", encipher(sampleArchive(), kPassword));
    fs::create_directory(temp / "D");

    RunResult run = runOstrel({"l", archive}, "not the password\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Password:\n" + archive + ": Wrong password\n");

    // Extracting reports a wrong password in other words than listing does, so the two messages
    // are pinned separately.
    run = runOstrel({"x", archive, "--output=" + arg(temp / "D"), "--no-confirm"}, "not the password\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Password:\n" + archive + ": Not a CBV archive\n");

    // An empty line or no line at all is refused without a key being made.
    for (const std::string &input : {std::string("\n"), std::string()}) {
        for (const std::vector<std::string> &arguments :
            {std::vector<std::string> {"l", archive},
                std::vector<std::string> {"d", archive, "--output=" + arg(temp / "p.cbv"), "--no-confirm"}}) {
            run = runOstrel(arguments, input);
            EXPECT_EQ(run.status, 1) << arguments[0];
            EXPECT_EQ(run.out, "Password:\n" + archive + ": Empty password\n") << arguments[0];
        }
    }
    EXPECT_FALSE(fs::exists(temp / "p.cbv"));

    // An empty enciphered file: the zero block deciphers to no header.
    writeFile(temp / "empty.cbz", {});
    run = runOstrel({"l", arg(temp / "empty.cbz")}, "x\n");
    EXPECT_EQ(run.out, "Password:\n" + arg(temp / "empty.cbz") + ": Wrong password\n");
}

TEST(OstrelDecrypt, NeverWritesOntoItsInput)
{
    TempFolder temp;
    const Buffer cipher = encipher(sampleArchive(), kPassword);
    writeFile(temp / "t.cbz", cipher);
    // The link has another path but leads to the same file, so comparing path strings would not
    // catch it.
    fs::create_symlink(temp / "t.cbz", temp / "link.cbv");
    for (const std::string &output : {arg(temp / "t.cbz"), arg(temp / "link.cbv")}) {
        const RunResult run
            = runOstrel({"d", arg(temp / "t.cbz"), "--output=" + output, "--no-confirm"}, kPassword + "\n");
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "Password:\n" + arg(temp / "t.cbz") + ": Output file is the archive being read\n");
        EXPECT_EQ(readFile(temp / "t.cbz"), cipher);
    }
}

TEST(OstrelExtract, BrokenArchivesAreRefused)
{
    TempFolder temp;
    const Buffer good = sampleArchive();
    Buffer badHeader = good;
    badHeader[0] = 0x09;
    // Ends 198 bytes in: header, first entry of 140 bytes, then 50 bytes of the second entry.
    const Buffer cutInList(good.begin(), good.begin() + 8 + 140 + 50);
    // Half the archive has to reach past the list and the whole of club.cbh, which the check on
    // files already written needs.
    const Buffer cutInData(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    // The header that buildArchive writes for one entry of 140 bytes, short of its eighth and last
    // byte.
    const Buffer sevenBytes = {0x08, 0x00, 1, 0, 140, 0, 0};

    struct Case
    {
        const char *name;
        Buffer bytes;
        std::string error;
    };
    // zero.cbv fails earlier than the others, when a file of no length is to be mapped. upper.CBZ
    // is properly enciphered, but its capital ending is not taken for an encrypted archive: no
    // password is asked and the cipher bytes are read as a header.
    const Case cases[] = {
        {"header.cbv", badHeader, "Not a CBV archive"},
        {"seven.cbv", sevenBytes, "Not a CBV archive"},
        {"list.cbv", cutInList, "Not a CBV archive"},
        {"data.cbv", cutInData, "Not a CBV archive"},
        {"zero.cbv", {}, "memory map must have a non-zero length"},
        {"upper.CBZ", encipher(good, kPassword), "Not a CBV archive"},
    };
    for (const Case &c : cases) {
        writeFile(temp / c.name, c.bytes);
        const fs::path out = temp / (std::string(c.name) + ".out");
        fs::create_directory(out);
        const std::string archive = arg(temp / c.name);
        RunResult run = runOstrel({"x", archive, "--output=" + arg(out), "--no-confirm"});
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.out, archive + ": " + c.error + "\n") << c.name;
        EXPECT_EQ(run.err, "") << c.name;
        if (c.error != "Not a CBV archive" || std::string(c.name) != "data.cbv")
            continue;
        // Files written before the fault stay.
        EXPECT_EQ(readFile(out / "club.cbh"), samples()[0].contents);
    }
    for (const Case &c : cases) {
        if (std::string(c.name) == "data.cbv")
            continue; // the list is intact; only the data is cut
        const RunResult run = runOstrel({"l", arg(temp / c.name)});
        EXPECT_EQ(run.status, 1) << c.name;
        EXPECT_EQ(run.out, arg(temp / c.name) + ": " + c.error + "\n") << c.name;
    }

    // Enciphered, cut inside the file list.
    const Buffer cipher = encipher(good, kPassword);
    // 148 bytes hold the header and one entry. The header deciphers well, so the password passes,
    // and the fault appears only when the second entry is read; hence a message of its own.
    writeFile(temp / "cut.cbz", Buffer(cipher.begin(), cipher.begin() + 8 + 140));
    const RunResult run = runOstrel({"l", arg(temp / "cut.cbz")}, kPassword + "\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "Password:\n" + arg(temp / "cut.cbz") + ": failed to fill whole buffer\n");
}

// Entry names come from the archive and may point anywhere. All names have to be checked before
// the first write, so that one bad name refuses the entire archive and not just its own entry.
TEST(OstrelExtract, NamesThatLeaveTheFolderRefuseTheArchive)
{
    const std::string leaves = "its path leads outside the output folder";
    const std::string folder = "its path names a folder, not a file";
    // The name as the archive holds it, as the message shows it, and why it is refused.
    const struct {
        std::string name;
        std::string shown;
        // Names that climb out or start at the root lead outside: sub\..\..\escaped.txt goes one
        // folder in and two out, so it ends beside D. Names that are empty or end in a separator
        // or a single dot leave no file to write.
        std::string reason;
    } hostile[] = {
        {"..\\escaped.txt", "../escaped.txt", leaves},
        {"/tmp/escaped.txt", "/tmp/escaped.txt", leaves},
        {"\\escaped.txt", "/escaped.txt", leaves},
        {"sub\\..\\..\\escaped.txt", "sub/../../escaped.txt", leaves},
        {"sub/../../escaped.txt", "sub/../../escaped.txt", leaves},
        {"..", "..", leaves},
        {"", "", folder},
        {".", ".", folder},
        {"sub\\", "sub/", folder},
        {"sub\\.", "sub/.", folder},
    };
    for (const auto &entry : hostile) {
        TempFolder temp;
        fs::create_directory(temp / "D");
        // A harmless first entry shows that nothing at all is created.
        writeFile(temp / "t.cbv", archiveWithNames({"first.cbh", entry.name}));
        const RunResult run
            = runOstrel({"x", arg(temp / "t.cbv"), "--output=" + arg(temp / "D"), "--no-confirm"});
        EXPECT_EQ(run.status, 1) << entry.name;
        EXPECT_EQ(run.out,
            arg(temp / "t.cbv") + ": Refused to extract the entry \"" + entry.shown + "\": " + entry.reason + "\n")
            << entry.name;
        EXPECT_EQ(countFiles(temp / "D"), 0u) << entry.name;
        EXPECT_FALSE(fs::exists(temp / "escaped.txt")) << entry.name;
    }
    EXPECT_FALSE(fs::exists("/tmp/escaped.txt"));
}

// A link in the output folder could send a write elsewhere though the entry name is harmless. Both
// a linked folder on the way and a link in place of the file are tried.
TEST(OstrelExtract, LinksInsideTheOutputFolderAreNotFollowed)
{
    TempFolder temp;
    fs::create_directories(temp / "D");
    fs::create_directories(temp / "outside");
    writeFile(temp / "outside" / "target.cbh", Buffer {'k', 'e', 'e', 'p'});
    fs::create_directory_symlink(temp / "outside", temp / "D" / "sub");
    fs::create_symlink(temp / "outside" / "target.cbh", temp / "D" / "leaf.cbh");

    for (const std::string &name : {std::string("sub\\new.cbh"), std::string("leaf.cbh")}) {
        writeFile(temp / "t.cbv", archiveWithNames({name}));
        const RunResult run
            = runOstrel({"x", arg(temp / "t.cbv"), "--output=" + arg(temp / "D"), "--no-confirm"});
        EXPECT_EQ(run.status, 1) << name;
        // ELOOP is the error for a link that may not be followed. Its text is fetched by number
        // because the wording may differ between systems.
        EXPECT_EQ(run.out, arg(temp / "t.cbv") + ": " + ostrel::io::systemErrorText(ELOOP) + "\n") << name;
    }
    EXPECT_FALSE(fs::exists(temp / "outside" / "new.cbh"));
    EXPECT_EQ(readFile(temp / "outside" / "target.cbh"), (Buffer {'k', 'e', 'e', 'p'}));
}

// The archive lies in its own output folder and holds an entry of its own name, so plain
// extraction would empty the file it is reading from. The clash comes only at the second entry.
TEST(OstrelExtract, NeverTruncatesTheArchiveBeingRead)
{
    TempFolder temp;
    fs::create_directory(temp / "D");
    const Buffer archive = archiveWithNames({"a.cbh", "t.cbv"});
    writeFile(temp / "D" / "t.cbv", archive);
    const RunResult run
        = runOstrel({"x", arg(temp / "D" / "t.cbv"), "--output=" + arg(temp / "D"), "--no-confirm"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, arg(temp / "D" / "t.cbv") + ": Output file is the archive being read\n");
    EXPECT_EQ(readFile(temp / "D" / "t.cbv"), archive);

    // Also through a hard link under another name.
    fs::create_directory(temp / "E");
    // A hard link is the same file under an equal name, with no link to resolve, so only the
    // identity of the file shows that a.cbh is the archive.
    fs::create_hard_link(temp / "D" / "t.cbv", temp / "E" / "a.cbh");
    const RunResult linked
        = runOstrel({"x", arg(temp / "D" / "t.cbv"), "--output=" + arg(temp / "E"), "--no-confirm"});
    EXPECT_EQ(linked.status, 1);
    EXPECT_EQ(readFile(temp / "D" / "t.cbv"), archive);
}

TEST(OstrelExtract, OverrideQuestionForTheFirstFile)
{
    TempFolder temp;
    fs::create_directory(temp / "D");
    writeFile(temp / "t.cbv", sampleArchive());
    writeFile(temp / "D" / "club.cbh", Buffer {'o', 'l', 'd'});
    const std::string question = "The file " + arg(temp / "D")
        + "/club.cbh already exists. Do you wish to "
          "override it? [y/N]\n";

    // An empty line, a plain no and the end of input all count as no. That ends the whole
    // extraction, yet with status 0, as declining is not a failure.
    for (const std::string &answer : {std::string("\n"), std::string("no\n"), std::string()}) {
        const RunResult run = runOstrel({"x", arg(temp / "t.cbv"), "--output=" + arg(temp / "D")}, answer);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, question);
        EXPECT_EQ(readFile(temp / "D" / "club.cbh"), (Buffer {'o', 'l', 'd'}));
        EXPECT_FALSE(fs::exists(temp / "D" / "games"));
    }
    // The full word with a capital is taken as yes. The question stands once in the output because
    // only club.cbh was there before.
    const RunResult run = runOstrel({"x", arg(temp / "t.cbv"), "--output=" + arg(temp / "D")}, "Yes\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, question);
    expectExtracted(temp / "D");
}

// Within one run the second entry is appended to the first, giving abc from ab and c. Truncating
// the file at each entry would lose the first part.
TEST(OstrelExtract, SameNameTwiceReceivesBothFiles)
{
    TempFolder temp;
    fs::create_directory(temp / "D");
    const std::vector<ArchiveEntry> entries = {
        {"twice.cbh", encodeBlock(Buffer {'a', 'b'}, Method::Lz), 0},
        {"twice.cbh", encodeBlock(Buffer {'c'}, Method::Huffman), 0},
    };
    writeFile(temp / "t.cbv", buildArchive(entries));
    const RunResult run
        = runOstrel({"x", arg(temp / "t.cbv"), "--output=" + arg(temp / "D"), "--no-confirm"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(readFile(temp / "D" / "twice.cbh"), (Buffer {'a', 'b', 'c'}));
}

TEST(OstrelFreeSpace, RefusesWritesBeyondTheDisk)
{
    TempFolder temp;
    const fs::path path = temp / "f";
    writeFile(path, {});
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ostrel::io::FreeSpace space(fd);
    EXPECT_EQ(space.reserve(4096), 0);
    // Two to the power of 62 bytes is more than a real disk has free, so the refusal does not
    // depend on the machine.
    EXPECT_EQ(space.reserve(std::size_t(1) << 62), ENOSPC);
    ::close(fd);
}

// Which fixtures succeed is not fixed here, only that the program ends by itself, without a
// signal, and with status 0 or 1.
TEST(OstrelFixtures, HostileInputsEndInAnOrderlyWay)
{
    const fs::path fixtures = OSTREL_FIXTURE_DIR;
    std::size_t seen = 0;
    for (const auto &entry : fs::directory_iterator(fixtures)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md")
            continue;
        ++seen;
        TempFolder temp;
        // Copying under the .cbv ending makes each fixture go the plain way, whatever its own
        // name, and leaves the original alone.
        fs::copy_file(entry.path(), temp / "f.cbv");
        fs::create_directory(temp / "D");
        for (const std::vector<std::string> &arguments : {std::vector<std::string> {"l", arg(temp / "f.cbv")},
                 std::vector<std::string> {
                     "x", arg(temp / "f.cbv"), "--output=" + arg(temp / "D"), "--no-confirm"}}) {
            const RunResult run = runOstrel(arguments);
            EXPECT_EQ(run.signal, 0) << entry.path();
            EXPECT_TRUE(run.status == 0 || run.status == 1) << entry.path();
        }
    }
    // Without this an empty fixture folder would let the test pass with nothing run.
    EXPECT_GT(seen, 0u);
}

// The override question comes before the password, so after a no the password line stays unread
// and the prompt is missing from the output.
TEST(OstrelDecrypt, DecliningTheOverrideQuestionWritesNothing)
{
    TempFolder temp;
    fs::create_directory(temp / "D");
    writeFile(temp / "t.cbz", encipher(sampleArchive(), kPassword));
    writeFile(temp / "t.cbv", Buffer {'o', 'l', 'd'});
    writeFile(temp / "D" / "t.cbv", Buffer {'o', 'l', 'd'});
    const auto question = [](const fs::path &path) {
        return "The file " + path.string() + " already exists. Do you wish to override it? [y/N]\n";
    };

    RunResult run = runOstrel({"d", arg(temp / "t.cbz")}, "n\n" + kPassword + "\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, question(temp / "t.cbv"));
    EXPECT_EQ(readFile(temp / "t.cbv"), (Buffer {'o', 'l', 'd'}));

    // For x the question concerns the deciphered archive that would be put in the output folder,
    // before any of the files in it.
    run = runOstrel({"x", arg(temp / "t.cbz"), "--output=" + arg(temp / "D")}, "\n" + kPassword + "\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, question(temp / "D" / "t.cbv"));
    EXPECT_EQ(readFile(temp / "D" / "t.cbv"), (Buffer {'o', 'l', 'd'}));
    EXPECT_FALSE(fs::exists(temp / "D" / "club.cbh"));

    // Yes to the plain archive, then the question for the first file (absent: not asked).
    run = runOstrel({"x", arg(temp / "t.cbz"), "--output=" + arg(temp / "D")}, "y\n" + kPassword + "\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, question(temp / "D" / "t.cbv") + "Password:\n");
    expectExtracted(temp / "D");
}
