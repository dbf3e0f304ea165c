// Feeds arbitrary bytes to the archive reader: header, file list, and the walk over
// every entry's blocks with all four decoders. Decoded bytes are only counted.
// The Huffman decoder is also checked against a plain bit-by-bit walk of the same tree,
// since its lookup table is only a shortcut.
#include "archiveformat.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

using namespace ostrel::cbv;

struct Node
{
    std::unique_ptr<Node> child[2];
    bool hasSymbol = false;
    std::uint8_t symbol = 0;
};

// Ok, Incomplete or Malformed exactly as the format describes, with owned tree nodes.
HuffmanStatus referenceHuffman(Bytes in, std::vector<std::uint8_t> &out)
{
    out.clear();
    if (in.size() < 2)
        return HuffmanStatus::Incomplete;
    const std::size_t count = (std::size_t(in[0]) << 8) | in[1];
    std::size_t position = 0;
    const std::size_t total = (in.size() - 2) * 8;
    auto bit = [&] {
        const std::size_t i = position++;
        return (in[2 + (i >> 3)] >> (7 - (i & 7))) & 1;
    };
    Node root;
    for (int symbol = 0; symbol < 256; ++symbol) {
        if (total - position < 4)
            return HuffmanStatus::Incomplete;
        int length = 0;
        for (int i = 0; i < 4; ++i)
            length = (length << 1) | bit();
        if (total - position < static_cast<std::size_t>(length))
            return HuffmanStatus::Incomplete;
        Node *node = &root;
        for (int i = 0; i < length; ++i) {
            std::unique_ptr<Node> &next = node->child[bit()];
            if (!next)
                next = std::make_unique<Node>();
            node = next.get();
        }
        if (length > 0) {
            node->hasSymbol = true;
            node->symbol = static_cast<std::uint8_t>(symbol);
        }
    }
    const Node *node = &root;
    while (out.size() < count && position < total) {
        node = node->child[bit()].get();
        if (!node)
            return HuffmanStatus::Malformed;
        if (node->hasSymbol) {
            out.push_back(node->symbol);
            node = &root;
        }
    }
    return HuffmanStatus::Ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const Bytes bytes(data, size);

    // Whole archives.
    const auto list = extract_file_list(bytes);
    if (list.complete()) {
        std::size_t total = 0;
        walk_data_area(list.rest, list.value, [&total](std::size_t, Bytes decoded) {
            total += decoded.size();
            return true;
        });
    }

    // Single blocks, so the decoders see inputs that no valid header would reach.
    std::vector<std::uint8_t> out;
    std::vector<std::uint8_t> scratch;
    Bytes rest = bytes;
    while (!rest.empty()) {
        const BlockResult result = block(rest, out, scratch);
        if (result.status != BlockStatus::Complete)
            break;
        rest = rest.subspan(result.consumed);
    }

    // The Huffman decoder against the reference walk.
    std::vector<std::uint8_t> expected;
    const HuffmanStatus want = referenceHuffman(bytes, expected);
    const HuffmanStatus got = huffmanDecode(bytes, out);
    if (want != got || (got == HuffmanStatus::Ok && out != expected))
        std::abort();
    return 0;
}
