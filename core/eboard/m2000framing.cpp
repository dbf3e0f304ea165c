/*
 * Builds the byte messages sent to the board. Each character passes through addChar, which adds
 * its seven bits to an XOR checksum and appends it with odd parity; the checksum then closes the
 * message as two hex digits. Simple commands, a position taken from FEN and the grid of lights
 * share this path. The receiver uses byteHex to read such digits back.
 */
#include "m2000framing.h"

#include "board.h"

unsigned char oddParity(unsigned char character)
{
    character &= 0x7F;
    int ones = 0;
    // Each step clears the lowest set bit, so the loop runs once per one. 'V' is 0x56 with four
    // ones and becomes 0xD6; 'W' is 0x57 with five and stays.
    for (unsigned char bits = character; bits; bits &= bits - 1)
        ++ones;
    return ones % 2 ? character : (unsigned char)(character | 0x80);
}

unsigned char hexByte(unsigned char value)
{
    return "0123456789ABCDEF"[value & 15];
}

// Accepts uppercase digits only; 255 marks any other character, as no digit can have that value.
unsigned char byteHex(unsigned char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return 255;
}

void addChar(unsigned char character, QByteArray &message, unsigned char *checksum)
{
    *checksum ^= character & 0x7F;
    message.append(char(oddParity(character)));
}

void addByte(unsigned char value, QByteArray &message, unsigned char *checksum)
{
    addChar(hexByte(value >> 4), message, checksum);
    addChar(hexByte(value & 15), message, checksum);
}

namespace {

// The checksum closes a message and is not part of its own XOR.
void finish(QByteArray &message, unsigned char checksum)
{
    unsigned char ignored = 0;
    addByte(checksum, message, &ignored);
}

} // namespace

namespace M2000 {

// The data must be a terminated string. 'W' with "0203" has the XOR 0x57 ^ 0x01 = 0x56, so the
// text sent is "W020356".
QByteArray message(char letter, const char *data)
{
    QByteArray bytes;
    unsigned char checksum = 0;
    addChar(letter, bytes, &checksum);
    for (const char *c = data; *c; ++c)
        addChar(*c, bytes, &checksum);
    finish(bytes, checksum);
    return bytes;
}

// Reads the FEN field by field with one pointer and returns an empty array as soon as a field does
// not fit, so a caller never gets half a message.
QByteArray setPositionMessage(const Board &position)
{
    const QByteArray fen = position.toFen().toLatin1();
    const char *text = fen.constData();
    QByteArray bytes;
    unsigned char checksum = 0;
    addChar('G', bytes, &checksum);

    // Placement: the board wants 64 square characters, a8 first, "." for an empty square.
    for (; *text && *text != ' '; ++text) {
        const unsigned char c = *text;
        // A digit becomes that many dots and a letter passes unchanged. The slash sorts below the
        // digits, so it matches neither branch and is left out.
        if (c >= '1' && c <= '8') {
            for (int i = 0; i < c - '0'; ++i)
                addChar('.', bytes, &checksum);
        } else if (c >= '9') {
            addChar(c, bytes, &checksum);
        }
    }
    if (!*text)
        return {};
    ++text;

    // Side to move and castling rights share one byte: black to move with KQkq is 8 + 1 + 2 + 16 +
    // 32 = 59, sent as "3B".
    unsigned char flags = 0;
    bool whiteToMove = true;
    if (*text == 'b') {
        flags = 8;
        whiteToMove = false;
    } else if (*text != 'w') {
        return {};
    }
    ++text;
    if (*text != ' ')
        return {};
    ++text;

    if (*text == '-') {
        ++text;
    } else {
        for (; *text && *text != ' '; ++text) {
            switch (*text) {
            case 'K':
                flags |= 1;
                break;
            case 'Q':
                flags |= 2;
                break;
            case 'k':
                flags |= 16;
                break;
            case 'q':
                flags |= 32;
                break;
            default:
                return {};
            }
        }
    }
    addByte(flags, bytes, &checksum);
    if (*text != ' ')
        return {};
    ++text;

    unsigned char enPassant = 0;
    if (*text == '-') {
        ++text;
    } else if (text[0] >= 'a' && text[0] <= 'h' && text[1] == (whiteToMove ? '6' : '3')) {
        // The rank goes in the high digit and the file in the low one, both from zero: "c6" is 5 *
        // 16 + 2 = 82, sent as "52". Only ranks 3 and 6 get here, so a real square never yields
        // the 0 that means none.
        enPassant = (unsigned char)((text[1] - '1') * 16 + (text[0] - 'a'));
        text += 2;
    } else {
        return {};
    }
    addByte(enPassant, bytes, &checksum);
    if (*text != ' ')
        return {};
    ++text;

    // Moves the shared text pointer past the digits and fails if there is none.
    auto readNumber = [&text](unsigned &value) {
        if (*text < '0' || *text > '9')
            return false;
        value = 0;
        for (; *text >= '0' && *text <= '9'; ++text)
            value = value * 10 + unsigned(*text - '0');
        return true;
    };
    unsigned halfMoves = 0, moveNumber = 0;
    if (!readNumber(halfMoves) || *text != ' ')
        return {};
    ++text;
    if (!readNumber(moveNumber) || *text)
        return {};
    // Four bytes make eight digits, which brings the text to 77 characters before the checksum,
    // the length the receiver expects of a long "g" reply.
    addByte(0, bytes, &checksum);
    addByte((unsigned char)halfMoves, bytes, &checksum);
    addByte(0, bytes, &checksum);
    addByte((unsigned char)moveNumber, bytes, &checksum);
    finish(bytes, checksum);
    return bytes;
}

QByteArray ledMessage(const unsigned char (*grid)[9], bool rotated)
{
    QByteArray bytes;
    unsigned char checksum = 0;
    addChar('L', bytes, &checksum);
    addChar('3', bytes, &checksum);
    addChar('2', bytes, &checksum);
    // Sends 81 bytes row by row, so 162 digits stand between "L32" and the checksum.
    for (int row = 0; row < 9; ++row)
        for (int column = 0; column < 9; ++column)
            addByte(grid[row][rotated ? 8 - column : column], bytes, &checksum);
    finish(bytes, checksum);
    return bytes;
}

} // namespace M2000
