/*
 * Plays the board's side of a serial protocol. receive() strips parity, collects characters, cuts
 * complete messages by their letter and verifies the checksum; handle() then answers through
 * sendReply(), which adds checksum and parity and emits sent(). Moving pieces takes the other way
 * in: setLetter() changes m_letters and, once a W message has switched reporting on, sends a whole
 * new image. m_letters is indexed from a1 = 0 whichever way the board is turned; only frames and
 * lights are converted.
 */
#include "boardsimulator.h"

#include <cstring>

namespace {

bool hasOddParity(unsigned char byte)
{
    int ones = 0;
    // Each step clears the lowest set bit, so the loop runs once per one bit.
    for (; byte; byte &= byte - 1)
        ++ones;
    return ones % 2 == 1;
}

unsigned char withOddParity(unsigned char c)
{
    // 'V' is 0x56 with four one bits and goes out as 0xD6; 'W' is 0x57 with five and stays as it
    // is.
    c &= 0x7F;
    return hasOddParity(c) ? c : (unsigned char)(c | 0x80);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

QByteArray hexPair(unsigned char value)
{
    static const char digits[] = "0123456789ABCDEF";
    return QByteArray(1, digits[value >> 4]) + QByteArray(1, digits[value & 15]);
}

// Characters of a message after its letter, checksum included.
int messageLength(const QByteArray &buffer)
{
    // The count takes in the letter itself: a V is its letter and two checksum digits, 3, and an L
    // is 1 + 2 + 81 * 2 + 2 = 167. 0 means an unknown letter, -1 that more characters are needed.
    // The buffer must not be empty.
    switch (buffer.at(0)) {
    case 'W':
        return 7;
    case 'V':
    case 'S':
        return 3;
    case 'I':
        return 5;
    case 'G':
        // A get-position message is "G47"; a set-position one starts with a square letter.
        if (buffer.size() < 2)
            return -1;
        return buffer.at(1) == '4' ? 3 : 79;
    case 'L':
        return 167;
    default:
        return 0;
    }
}

} // namespace

BoardSimulator::BoardSimulator(QObject *parent)
    : QObject(parent)
    , m_leds(81, '\0')
{
    setPlacement(QStringLiteral("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR"));
}

void BoardSimulator::setPlacement(const QString &fen)
{
    // Squares skipped by a digit keep this dot. Unlike setLetter(), setting a placement sends no
    // frame.
    std::memset(m_letters, '.', sizeof m_letters);
    int rank = 7, file = 0;
    for (QChar c : fen) {
        if (c == QLatin1Char(' '))
            break;
        if (c == QLatin1Char('/')) {
            --rank;
            file = 0;
        } else if (c.isDigit()) {
            file += c.digitValue();
        } else if (rank >= 0 && file < 8) {
            m_letters[rank * 8 + file++] = c.toLatin1();
        }
    }
}

QString BoardSimulator::placement() const
{
    QString fen;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const char letter = m_letters[rank * 8 + file];
            if (letter == '.') {
                ++empty;
                continue;
            }
            if (empty)
                fen += QString::number(empty);
            empty = 0;
            fen += QLatin1Char(letter);
        }
        if (empty)
            fen += QString::number(empty);
        if (rank)
            fen += QLatin1Char('/');
    }
    return fen;
}

void BoardSimulator::setLetter(int square, char letter)
{
    // The square must be 0..63. The change is kept even when nothing is reported.
    m_letters[square] = letter;
    if (m_reportsChanges && !m_silent)
        sendSquareFrame();
}

void BoardSimulator::playMove(const QString &move)
{
    if (move.size() < 4)
        return;
    // "e2" gives 4 + 8 * 1 = 12.
    const int from = (move.at(0).toLatin1() - 'a') + 8 * (move.at(1).toLatin1() - '1');
    const int to = (move.at(2).toLatin1() - 'a') + 8 * (move.at(3).toLatin1() - '1');
    if (from < 0 || from > 63 || to < 0 || to > 63)
        return;
    char piece = m_letters[from];
    const bool white = piece >= 'A' && piece <= 'Z';
    // En passant: a pawn goes aside onto an empty square and the passed pawn is taken. Read
    // before anything is lifted, as lifting a captured piece empties the target square too.
    const bool enPassant = (piece == 'P' || piece == 'p') && from % 8 != to % 8 && m_letters[to] == '.';
    // Every lift and placement may send its own frame, so the application sees the intermediate
    // positions it would get from a player's hand.
    lift(from);
    if (m_letters[to] != '.')
        lift(to);
    // The passed pawn is on the target's file and the mover's old rank: for e5d6 that is 3 + 8 * 4
    // = 35, d5.
    if (enPassant)
        lift(to % 8 + 8 * (from / 8));
    if (move.size() > 4) {
        const char promotion = move.at(4).toLatin1();
        // Bit 0x20 separates the cases in ASCII, so 'q' becomes 'Q' for White whichever case the
        // move text used.
        piece = white ? char(promotion & ~0x20) : char(promotion | 0x20);
    }
    setLetter(to, piece);
    // Castling: the rook follows the king.
    if ((piece == 'K' || piece == 'k') && qAbs(to - from) == 2) {
        // From e1 the king side takes the rook from 7 to 5, the queen side from 0 to 3.
        const int rookFrom = to > from ? from + 3 : from - 4;
        const int rookTo = to > from ? from + 1 : from - 1;
        const char rook = m_letters[rookFrom];
        lift(rookFrom);
        setLetter(rookTo, rook);
    }
}

QByteArray BoardSimulator::frameLetters() const
{
    // The board scans its own squares from h1 of its own side; turned, that is a8.
    QByteArray letters(64, '.');
    // k ^ 7 mirrors the file, so 0 becomes 7, h1; k ^ 56 mirrors the rank, so 0 becomes 56, a8.
    for (int k = 0; k < 64; ++k)
        letters[k] = m_letters[m_turned ? k ^ 56 : k ^ 7];
    return letters;
}

void BoardSimulator::sendSquareFrame()
{
    sendReply('s', frameLetters());
}

void BoardSimulator::sendReply(char letter, const QByteArray &text)
{
    QByteArray plain = QByteArray(1, letter) + text;
    // The checksum covers the letter and text before parity is added: an 'l' without text is 0x6C
    // and is followed by "6C".
    unsigned char checksum = 0;
    for (char c : plain)
        checksum ^= (unsigned char)(c & 0x7F);
    if (m_checksumFault)
        checksum ^= 1;
    plain += hexPair(checksum);
    QByteArray bytes;
    for (char c : plain) {
        unsigned char byte = withOddParity((unsigned char)c);
        if (m_parityFlipped)
            byte ^= 0x80;
        bytes += char(byte);
    }
    emit sent(bytes);
}

QByteArray BoardSimulator::positionReply() const
{
    QByteArray squares(64, '.');
    // Starts at a8 and runs rank by rank downward, as a FEN does, without regard to m_turned.
    for (int index = 0; index < 64; ++index)
        squares[index] = m_letters[index ^ 56];
    return squares + m_positionFields;
}

bool BoardSimulator::squareLit(int square) const
{
    const int own = m_turned ? square ^ 63 : square;
    // Rows of lights follow the files from h, columns the ranks. Unturned, e4 gives row 3 and
    // column 3, so lights 30, 31, 39 and 40 must be on; turned, 28 ^ 63 = 35 leads to 40, 41, 49
    // and 50.
    const int row = 7 - own % 8, column = own / 8;
    for (int r = row; r <= row + 1; ++r)
        for (int c = column; c <= column + 1; ++c)
            if (!m_leds.at(r * 9 + c))
                return false;
    return true;
}

void BoardSimulator::receive(const QByteArray &bytes)
{
    for (char c : bytes) {
        // A parity error is counted but the character is kept, leaving the checksum to decide
        // about the message.
        if (!hasOddParity((unsigned char)c))
            ++m_parityErrors;
        m_buffer += char(c & 0x7F);
    }
    while (!m_buffer.isEmpty()) {
        const int length = messageLength(m_buffer);
        if (length == 0) {
            // Dropping one character at a time finds the next known letter after stray bytes.
            m_buffer.remove(0, 1);
            continue;
        }
        if (length < 0 || m_buffer.size() < length)
            return;
        const QByteArray message = m_buffer.left(length);
        // Removed before it is handled, so a slot on sent() that calls receive() again does not
        // meet the same message twice.
        m_buffer.remove(0, length);
        unsigned char checksum = 0;
        for (int i = 0; i < length - 2; ++i)
            checksum ^= (unsigned char)message.at(i);
        const int high = hexValue(message.at(length - 2)), low = hexValue(message.at(length - 1));
        if (high < 0 || low < 0 || high * 16 + low != checksum) {
            ++m_checksumErrors;
            continue;
        }
        // A silent board still records the command and emits commandHandled; only the answer is
        // left out.
        m_commands += message.at(0);
        if (!m_silent)
            handle(message);
        emit commandHandled(message.at(0));
    }
}

void BoardSimulator::handle(const QByteArray &message)
{
    const QByteArray data = message.mid(1, message.size() - 3);
    switch (message.at(0)) {
    case 'W':
        m_reportsChanges = true;
        sendReply('w', data);
        break;
    case 'V':
        sendReply('v', m_version);
        break;
    case 'I':
        sendReply('i', data + m_identity + '\n');
        break;
    case 'S':
        sendSquareFrame();
        break;
    case 'G':
        if (data.isEmpty()) {
            sendReply('g', positionReply());
        } else {
            m_lastSetPosition = data;
            // What follows the 64 square letters is kept and returned by later get-position
            // replies. The pieces in m_letters are not changed by this message.
            m_positionFields = data.mid(64);
            sendReply('g', "0");
        }
        break;
    case 'L':
        // Two characters precede the grid, so light 0 is read from positions 2 and 3 and light 80
        // from 162 and 163.
        for (int i = 0; i < 81; ++i)
            m_leds[i] = char(hexValue(data.at(2 + 2 * i)) * 16 + hexValue(data.at(3 + 2 * i)));
        ++m_ledFrames;
        sendReply('l', QByteArray());
        break;
    }
}
