/*
 * Checks the frame of one coded block and sends its payload through the decoder or decoders that
 * its method byte selects.
 */
#include "blockdecoder.h"

namespace ostrel::cbv {

namespace {

// Meant for failures only; Ok would come out as Malformed.
BlockStatus fromHuffman(HuffmanStatus status)
{
    return status == HuffmanStatus::Incomplete ? BlockStatus::Incomplete : BlockStatus::Malformed;
}

} // namespace

BlockResult block(Bytes bytes, std::vector<std::uint8_t> &out, std::vector<std::uint8_t> &scratch)
{
    out.clear();
    if (bytes.size() < 4)
        return {BlockStatus::Incomplete, 0};
    // The length counts the method byte, so 0 is refused before length - 1 can wrap. A length of 6
    // means 5 coded bytes from offset 5 and 10 bytes consumed.
    const std::size_t length = bytes[0] | (bytes[1] << 8);
    if (length == 0 || bytes.size() < 4 + length)
        return {BlockStatus::Incomplete, 0};
    const Bytes coded = bytes.subspan(5, length - 1);
    BlockStatus status = BlockStatus::Complete;
    switch (bytes[4]) {
    case 0:
        out.assign(coded.begin(), coded.end());
        break;
    case 1:
        if (!lzDecode(coded, out))
            status = BlockStatus::Malformed;
        break;
    case 2:
        if (HuffmanStatus h = huffmanDecode(coded, out); h != HuffmanStatus::Ok)
            status = fromHuffman(h);
        break;
    case 3:
        if (HuffmanStatus h = huffmanDecode(coded, scratch); h != HuffmanStatus::Ok)
            status = fromHuffman(h);
        else if (!lzDecode(scratch, out))
            status = BlockStatus::Malformed;
        break;
    default:
        status = BlockStatus::Invalid;
        break;
    }
    if (status != BlockStatus::Complete) {
        // Drops partial output, so a failed block leaves nothing for the caller to write.
        out.clear();
        return {status, 0};
    }
    return {status, 4 + length};
}

} // namespace ostrel::cbv
