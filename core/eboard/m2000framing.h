// Framing of the messages a Millennium-family board understands: 7-bit ASCII characters sent
// with odd parity in bit 7, numbers as upper-case hexadecimal digits, and a closing checksum
// (the XOR of every character before it, itself written as two hexadecimal digits).
#pragma once

#include <QByteArray>

class Board;

// The 7-bit character with bit 7 set so that the byte holds an odd number of one bits.
unsigned char oddParity(unsigned char character);
// A value 0..15 as "0".."9", "A".."F".
unsigned char hexByte(unsigned char value);
// The value of a hexadecimal digit "0".."9", "A".."F"; 255 for anything else (lower case too).
unsigned char byteHex(unsigned char digit);
// XORs the character into the checksum and appends it with odd parity.
void addChar(unsigned char character, QByteArray &message, unsigned char *checksum);
// Appends a byte as two hexadecimal digits, high digit first, each through addChar.
void addByte(unsigned char value, QByteArray &message, unsigned char *checksum);

namespace M2000 {

// A finished message: the letter, its data characters and the checksum.
QByteArray message(char letter, const char *data = "");

// The set-position message for a position; empty when its FEN cannot be told to the board
// (Zerez960 castling letters, an en-passant square on the wrong rank, missing clocks).
QByteArray setPositionMessage(const Board &position);

// The LED message for a grid of 9 by 9 light patterns. A rotated board reads the columns of
// every row from its other edge.
QByteArray ledMessage(const unsigned char (*grid)[9], bool rotated);

} // namespace M2000
