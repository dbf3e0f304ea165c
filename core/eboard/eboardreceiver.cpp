// The commands the application sends, and the receiver that reads the board's replies one
// byte at a time: "s" square frames and the "w", "l", "v", "g", "i" and "r" replies.
#include "eboard.h"

#include "boardlog.h"
#include "log.h"
#include "m2000framing.h"
#include "services.h"

#include <QEventLoop>

#include <cstdlib>
#include <cstring>

namespace {

// Gives the index of the letter in Board::PieceLetters, or -1 for a letter that is not there. Zero
// is ruled out first because strchr would find the string's terminator and return an index past
// the last letter.
int pieceCode(char letter)
{
    const char *found = letter ? std::strchr(Board::PieceLetters, letter) : nullptr;
    return found ? int(found - Board::PieceLetters) : -1;
}

// The 64 letters of an image as eight lines in FEN order, for the debug log.
QString letterLines(const char *letters)
{
    QString text;
    for (int rank = 0; rank < 8; ++rank) {
        text += QString::fromLatin1(letters + rank * 8, 8);
        if (rank < 7)
            text += QLatin1Char('\n');
    }
    return text;
}

} // namespace

// Starts the conversation once a link is up; connectToUSBZerezBoard calls it last, after
// connecting the port's signals. The replies then drive the next steps: "w" leads to the version
// request, a version of 200 or more to the identity request, and the "w" and "i" replies each end
// in a reread of the board. The type starts as StandardBoard because an older version is never
// asked for its name.
void Eboard::m2000Ready()
{
    boardLog()->information(LogArea::Eboard, QStringLiteral("m2000Ready %1").arg(m_bleStatus == BleReady ? 2 : 1));
    m_boardType = StandardBoard;
    m_replyState = Idle;
    m_ledMessageShowing = false;
    m2000WriteSendAnyChange();
}

void Eboard::m2000WriteSendAnyChange()
{
    boardLog()->debug(LogArea::Eboard, QStringLiteral("W command: SendAnyChanges"));
    // The data sent here comes back in the reply, and finishWriteReply compares it with "w0203",
    // so the two strings must change together.
    writeM2000Value(M2000::message('W', "0203"));
}

void Eboard::m2000WriteGetVersion()
{
    boardLog()->debug(LogArea::Eboard, QStringLiteral("V command: GetVersion"));
    writeM2000Value(M2000::message('V'));
}

void Eboard::m2000GetMachineName()
{
    m_identityPhase = 0;
    boardLog()->debug(LogArea::Eboard, QStringLiteral("I command: GetMachineName"));
    writeM2000Value(M2000::message('I', "00"));
}

void Eboard::m2000Reread()
{
    boardLog()->debug(LogArea::Eboard, QStringLiteral("S command: Reread board"));
    writeM2000Value(M2000::message('S'));
}

void Eboard::m2000GetPosition()
{
    boardLog()->debug(LogArea::Eboard, QStringLiteral("G command: GetPosition"));
    writeM2000Value(M2000::message('G'));
}

void Eboard::m2000SetPosition()
{
    // An empty message means the position's FEN could not be translated; nothing is sent then and
    // the board keeps what it has.
    const QByteArray message = M2000::setPositionMessage(m_syncBoard);
    if (message.isEmpty())
        return;
    boardLog()->debug(LogArea::Eboard, QStringLiteral("m2000SetPosition"));
    writeM2000Value(message);
}

void Eboard::m2000OutputLeds(const unsigned char (*grid)[9])
{
    // While a message occupies the lights, the grid is dropped and not queued.
    if (m_ledMessageShowing)
        return;
    const QByteArray message = M2000::ledMessage(grid, m_rotated);
    // Stays set until the letter "l" arrives in m2000ReceiveByte.
    m_ledAckPending = true;
    writeM2000Value(message);
}

// Takes one byte of the stream and returns false when the rest of the chunk should be dropped:
// after a stray byte or a square frame with a wrong checksum. readSerialUSBData stops its loop on
// false. A reply with a wrong checksum still returns true, since its length was known and the next
// byte can start a new message.
bool Eboard::m2000ReceiveByte(unsigned char byte)
{
    // Bit 7 carries the parity, and the comparisons and the XOR below work on the seven character
    // bits.
    byte &= 0x7F;
    // A letter opens a message only when neither a frame nor a reply is under way. Inside a frame
    // the same letters are squares: "r" is then a rook and not the start of a reset reply.
    if (m_framePosition == NoFrame && m_replyState == Idle) {
        switch (byte) {
        case 's':
            m_framePosition = 0;
            m_rxXor = byte;
            return true;
        case 'w':
            startReply(WriteReply, byte);
            return true;
        case 'l':
            startReply(LedReply, byte);
            // The first letter alone counts as the acknowledgement. It also ends the event loop
            // that waits for it, before the checksum digits have been read.
            m_ledAckPending = false;
            if (m_ackWait)
                m_ackWait->quit();
            return true;
        case 'v':
            startReply(VersionReply, byte);
            return true;
        case 'g':
            startReply(PositionReply, byte);
            // The FEN text is built square by square while the reply comes in, so the text and its
            // counters must start empty for each reply.
            m_positionText.clear();
            m_positionEmptyRun = 0;
            m_positionFileCount = 0;
            m_positionRankCount = 0;
            return true;
        case 'i':
            startReply(IdentityReply, byte);
            return true;
        case 'r':
            startReply(ResetReply, byte);
            return true;
        default:
            return strayByte();
        }
    }
    if (m_framePosition != NoFrame)
        return receiveFrameByte(byte);
    if (m_replyState >= WriteReply)
        return receiveReplyByte(byte);
    return strayByte();
}

// Abandons a reply in progress, so that the next byte is read as the start of a message. The old
// state is saved first for the log.
bool Eboard::strayByte()
{
    const int state = m_replyState;
    m_replyState = Idle;
    ++m_strayCount;
    boardLog()->warning(LogArea::Eboard,
        QStringLiteral("Unknown response %1 %2 %3").arg(m_strayCount).arg(state).arg(m_framePosition));
    return false;
}

void Eboard::startReply(ReplyState state, unsigned char letter)
{
    m_replyState = state;
    m_replyLength = 1;
    m_replyText[0] = char(letter);
    // The terminator matters beyond string use: the position reply tests m_replyText[1] for '0',
    // and a character left from an earlier reply would pass for the short form.
    m_replyText[1] = 0;
    // The opening letter is part of the checksum, so the XOR starts from it and not from zero.
    m_rxXor = letter;
    m_rxChecksum = 0;
    m_identityPhase = 0;
}

// Stores a character, keeps the text terminated and adds the character to the running XOR. The
// terminator may land at index MaxReplyLength, so the buffer needs one place more than that. A
// full buffer returns false and changes nothing.
bool Eboard::appendReplyChar(unsigned char c)
{
    if (m_replyLength >= MaxReplyLength)
        return false;
    m_replyText[m_replyLength++] = char(c);
    m_replyText[m_replyLength] = 0;
    m_rxXor ^= c;
    return true;
}

// Collects 64 square letters and then two hex digits. The position counts up by itself to the
// first digit, so FirstChecksumDigit has to be 64. The digits stay out of the XOR: "7" and "6"
// give 7 * 16 + 6 = 118.
bool Eboard::receiveFrameByte(unsigned char byte)
{
    if (m_framePosition < 64) {
        m_frameLetters[m_framePosition++] = char(byte);
        m_rxXor ^= byte;
        return true;
    }
    if (m_framePosition == FirstChecksumDigit) {
        m_rxChecksum = byteHex(byte) * 16;
        m_framePosition = SecondChecksumDigit;
        return true;
    }
    m_rxChecksum += byteHex(byte);
    return processSquareFrame();
}

bool Eboard::processSquareFrame()
{
    // A damaged frame is dropped whole, before it can touch the orientation or the board image.
    if (m_rxChecksum != m_rxXor) {
        boardLog()->debug(LogArea::Eboard, QStringLiteral("Mismatch boardParity: %1").arg(m_rxChecksum));
        boardLog()->debug(LogArea::Eboard, QStringLiteral("RxParity: %1").arg(m_rxXor));
        m_framePosition = NoFrame;
        return false;
    }

    bool gesture = false;
    // The orientation must be settled before updateBoardImage, which uses m_rotated to map the
    // frame's letters to squares.
    const bool rotated = m_syncBoard.m2000RotationCheck(m_frameLetters, m_rotated, gesture);
    if (rotated != m_rotated) {
        m_rotated = rotated;
        boardLog()->information(LogArea::Eboard, QStringLiteral("Detected rotated board %1\n").arg(m_rotated));
        // A new association turns the board without showing the message, unless the check reported
        // a gesture.
        if (!m_newAssociation || gesture)
            sendLedMessage(RotatedMessage, 3000);
    }

    const int changes = updateBoardImage();
    const bool changed = changes > 0;
    if (changed) {
        m_inSync = false;
        boardLog()->debug(LogArea::Eboard,
            QStringLiteral("Eboard: new position [%1] changes\n%2\n")
                .arg(changes)
                .arg(letterLines(m_letters)));
    }
    // The guidance compares the image just updated, so that it never reports a board in step
    // from the frame before.
    if (m_newAssociation || (changed && m_syncing))
        m2000BoardDifferences();
    // The receiver is ready for a new message before the signal goes out, because a connected slot
    // may lead back into this class.
    m_framePosition = NoFrame;
    if (changed)
        emit positionChanged(Board(getZerezBoardFEN()));
    return true;
}

// Merges the frame into the stored image and returns how many squares changed. m_letters runs in
// FEN order from a8, m_codes from a1.
int Eboard::updateBoardImage()
{
    int changed = 0;
    for (int k = 0; k < 64; ++k) {
        // Without rotation the frame runs backwards from h1: k = 0 gives index 63, which is h1 in
        // FEN order, and 63 ^ 56 = 7 is h1 in m_codes. With rotation k is already the FEN index.
        const int fenIndex = m_rotated ? k : k ^ 63;
        const char letter = m_frameLetters[k];
        if (letter == m_letters[fenIndex])
            continue;
        const int code = pieceCode(letter);
        if (code < 0 || letter == '?' || letter == 'O') {
            // An object the board cannot tell, or a letter of no piece: the square keeps what
            // it held, so the image stays a whole placement.
            boardLog()->warning(LogArea::Eboard,
                code < 0 && letter != '?' && letter != 'O'
                    ? QStringLiteral("unknown piece on %1").arg(k)
                    : QStringLiteral("unrecognised object on %1").arg(k));
            continue;
        }
        m_letters[fenIndex] = letter;
        m_codes[fenIndex ^ 56] = (unsigned char)code;
        ++changed;
    }
    return changed;
}

// Handles the bytes after a reply's first letter. m_replyLength tells which part comes next, and
// it is also raised after the first checksum digit, although no character is stored then.
bool Eboard::receiveReplyByte(unsigned char byte)
{
    switch (m_replyState) {
    case WriteReply:
    case VersionReply:
    case ResetReply: {
        // Four characters, then two checksum digits.
        if (m_replyLength < 5) {
            appendReplyChar(byte);
            return true;
        }
        if (m_replyLength == 5) {
            m_rxChecksum = byteHex(byte) * 16;
            ++m_replyLength;
            return true;
        }
        m_rxChecksum += byteHex(byte);
        const bool right = m_rxChecksum == m_rxXor;
        // The state is copied and set to Idle before the finish methods run, as these send the
        // next command and the receiver must be free for its reply.
        const int state = m_replyState;
        m_replyState = Idle;
        if (state == WriteReply)
            finishWriteReply(right);
        else if (state == VersionReply)
            finishVersionReply(right, m_rxChecksum);
        return true;
    }
    case LedReply:
        if (m_replyLength == 1) {
            m_rxChecksum = byteHex(byte) * 16;
            ++m_replyLength;
            return true;
        }
        m_rxChecksum += byteHex(byte);
        m_replyState = Idle;
        // A wrong checksum is only logged, since the acknowledgement was already taken at the
        // letter.
        if (m_rxChecksum != m_rxXor)
            boardLog()->warning(LogArea::Eboard, QStringLiteral("LED respone failed: %1").arg(m_rxChecksum));
        return true;
    case IdentityReply:
        // The name has no fixed length: a newline ends it. The newline counts in the XOR but is
        // not stored, and the two checksum digits follow as phases 1 and 2. A name too long for
        // the buffer ends the reply as a stray byte.
        if (m_identityPhase == 0) {
            if (byte == '\n') {
                m_rxXor ^= byte;
                m_identityPhase = 1;
                return true;
            }
            if (!appendReplyChar(byte))
                return strayByte();
            return true;
        }
        if (m_identityPhase == 1) {
            m_rxChecksum = byteHex(byte) * 16;
            m_identityPhase = 2;
            return true;
        }
        if (m_identityPhase == 2) {
            m_rxChecksum += byteHex(byte);
            m_identityPhase = 3;
            m_replyState = Idle;
            finishIdentityReply(m_rxChecksum == m_rxXor, m_rxChecksum);
        }
        return true;
    case PositionReply: {
        // The short form "g0" answers a set-position command.
        if (m_replyLength == 1 && byte == '0') {
            appendReplyChar(byte);
            return true;
        }
        const bool shortForm = m_replyText[1] == '0';
        // The long form has 77 characters before the checksum: "g", 64 squares, two digits of
        // flags, two of en passant and eight more. The result of appendReplyChar is not looked at
        // here, so MaxReplyLength must be at least 77.
        const int checksumAt = shortForm ? 2 : 77;
        if (m_replyLength < checksumAt) {
            appendReplyChar(byte);
            // The length already includes this character: 2 to 65 are the squares, 67 completes
            // the flags and 69 the en-passant digits. The last eight characters only enter the XOR
            // and the stored text.
            if (m_replyLength <= 65)
                appendPositionSquare(char(byte));
            else if (m_replyLength == 67)
                appendPositionFlags();
            else if (m_replyLength == 69)
                appendPositionEnPassant();
            return true;
        }
        if (m_replyLength == checksumAt) {
            m_rxChecksum = byteHex(byte) * 16;
            ++m_replyLength;
            return true;
        }
        m_rxChecksum += byteHex(byte);
        m_replyState = Idle;
        if (shortForm) {
            if (m_rxChecksum != m_rxXor)
                boardLog()->information(LogArea::Eboard,
                    QStringLiteral("GCOM failed Parity=%1 Rec Parity=%2").arg(m_rxXor).arg(m_rxChecksum));
            // Asks for the squares again, whether or not the checksum was right.
            m2000Reread();
        } else {
            finishPositionReply(m_rxChecksum == m_rxXor, m_rxChecksum);
        }
        return true;
    }
    default:
        return strayByte();
    }
}

// A failed reply skips the version request, but ready() and the reread follow in both cases, so a
// damaged answer does not hold up the start.
void Eboard::finishWriteReply(bool checksumRight)
{
    if (checksumRight && std::strcmp(m_replyText, "w0203") == 0) {
        boardLog()->information(LogArea::Eboard, QStringLiteral("w0203 received OK"));
        m2000WriteGetVersion();
    } else {
        boardLog()->warning(
            LogArea::Eboard, QStringLiteral("*** write respone failed: %1").arg(QLatin1String(m_replyText)));
    }
    emit ready();
    m2000Reread();
}

void Eboard::finishVersionReply(bool checksumRight, int received)
{
    const QString text = QString::fromLatin1(m_replyText);
    if (!checksumRight) {
        boardLog()->warning(LogArea::Eboard,
            QStringLiteral("Failed to version response '%1' %2 %3").arg(text).arg(received).arg(m_rxXor));
        return;
    }
    boardLog()->information(LogArea::Eboard, QStringLiteral("Version response '%1': OK").arg(text));
    // "v0203" gives 203 and leads to the identity request. Text that does not begin with a digit
    // leaves m_version as it was.
    if (m_replyText[1] >= '0' && m_replyText[1] <= '9') {
        m_version = std::atoi(m_replyText + 1);
        if (m_version >= 200)
            m2000GetMachineName();
    }
}

void Eboard::finishIdentityReply(bool checksumRight, int received)
{
    // The expected text is "i00" followed by the name, as in "i00e-one". A name not listed here
    // leaves the type set by m2000Ready.
    if (checksumRight && m_replyText[1] == '0' && m_replyText[2] == '0') {
        const char *rest = m_replyText + 3;
        if (std::strcmp(rest, "e-one") == 0)
            m_boardType = EOneBoard;
        else if (std::strcmp(rest, "55mm") == 0)
            m_boardType = Board55mm;
    } else {
        boardLog()->warning(LogArea::Eboard,
            QStringLiteral("Failed I00 response '%1' %2 %3")
                .arg(QString::fromLatin1(m_replyText))
                .arg(received)
                .arg(m_rxXor));
    }
    boardLog()->information(LogArea::Eboard, QStringLiteral("M2000 Board type %1").arg(m_boardType));
    m2000Reread();
}

// Turns the squares into FEN placement as they arrive. Empty squares are counted and written
// before the next piece or at the end of the rank, so "..p....." becomes "2p5"; a slash follows
// each rank but the last.
void Eboard::appendPositionSquare(char letter)
{
    if (letter == '.') {
        ++m_positionEmptyRun;
    } else {
        if (m_positionEmptyRun)
            m_positionText += char('0' + m_positionEmptyRun);
        m_positionEmptyRun = 0;
        m_positionText += letter;
    }
    if (++m_positionFileCount < 8)
        return;
    if (m_positionEmptyRun)
        m_positionText += char('0' + m_positionEmptyRun);
    m_positionEmptyRun = 0;
    m_positionFileCount = 0;
    if (++m_positionRankCount < 8)
        m_positionText += '/';
}

void Eboard::appendPositionFlags()
{
    // The same bits as in M2000::setPositionMessage: "33" is 51 = 1 + 2 + 16 + 32 and gives " w
    // KQkq", while "08" gives " b -".
    const unsigned char flags = (unsigned char)(byteHex(m_replyText[65]) * 16 + byteHex(m_replyText[66]));
    m_positionText += flags & 8 ? " b " : " w ";
    if (!(flags & (1 | 2 | 16 | 32))) {
        m_positionText += '-';
        return;
    }
    if (flags & 1)
        m_positionText += 'K';
    if (flags & 2)
        m_positionText += 'Q';
    if (flags & 16)
        m_positionText += 'k';
    if (flags & 32)
        m_positionText += 'q';
}

void Eboard::appendPositionEnPassant()
{
    // The board's own en-passant digits are not trusted; the expected position's square is.
    const int square = m_syncBoard.epSquare;
    if (square)
        m_positionText += ' ' + QByteArray(1, char('a' + square % 8)) + QByteArray(1, char('1' + square / 8));
    else
        m_positionText += " - ";
}

void Eboard::finishPositionReply(bool checksumRight, int received)
{
    if (checksumRight)
        boardLog()->debug(LogArea::Eboard, QStringLiteral("GCOMR Parity OK"));
    else
        boardLog()->debug(
            LogArea::Eboard, QStringLiteral("Exp Parity=%1 Rec Parity=%2").arg(m_rxXor).arg(received));
    const QByteArray expected = m_syncBoard.toFen().toLatin1();
    // Compares only as much of the expected FEN as was built, which leaves the move counters out.
    // The checksum result goes to the log alone; a difference sends the expected position, and the
    // board's "g0" answer then triggers a reread.
    if (expected.left(m_positionText.size()) != m_positionText)
        m2000SetPosition();
}
