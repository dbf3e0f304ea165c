// Writes a large archive and its enciphered twin for the speed figures of the tool:
//   ostrel_bench <folder> <megabytes> <password>
// creates <folder>/bench.cbv and <folder>/bench.cbz and prints the decoded size in bytes.
#include "cbvencoder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

using namespace ostrel::testenc;

namespace {

bool writeFile(const std::string &path, const Buffer &data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: ostrel_bench <folder> <megabytes> <password>\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::size_t megabytes = std::strtoul(argv[2], nullptr, 10);
    const std::string password = argv[3];

    // A database-like set of files; every block method takes its turn.
    const std::size_t fileSize = 8u << 20;
    const std::size_t files = (megabytes << 20) / fileSize + 1;
    std::vector<PlainFile> plain;
    std::size_t decoded = 0;
    for (std::size_t i = 0; i < files; ++i) {
        const std::size_t size = i + 1 < files ? fileSize : (megabytes << 20) % fileSize;
        plain.push_back({"bench\\part" + std::to_string(i) + ".cbh",
            sampleData(size, static_cast<std::uint32_t>(i + 1))});
        decoded += size;
    }
    const Buffer archive
        = buildArchive(plain, {Method::Lz, Method::Huffman, Method::HuffmanLz, Method::Stored, Method::Lz});
    if (!writeFile(folder + "/bench.cbv", archive)
        || !writeFile(folder + "/bench.cbz", encipher(archive, password))) {
        std::fprintf(stderr, "ostrel_bench: cannot write into %s\n", folder.c_str());
        return 1;
    }
    std::printf("%zu %zu\n", decoded, archive.size());
    return 0;
}
