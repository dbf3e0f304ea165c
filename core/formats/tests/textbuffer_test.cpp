/*
 * Checks the byte source that the tests feed from text, raw bytes or a file: reading and taking
 * back, counting lines, reporting progress and choosing a character set. Reading gives raw bytes
 * and uses 0 as the end mark, while decode() turns collected bytes into text with a decoder that
 * belongs to the current source. Each setText(), setData() or setFile() starts afresh, which
 * several tests use by loading one buffer twice. The large file test crosses the window
 * boundaries, where these duties meet, and the last test covers the ASCII check by itself.
 */
#include "printers.h"
#include "textbuffer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Stopping at 0 loses nothing, because a zero byte in the source is handed out as a space.
QByteArray readAll(TextBuffer &buffer)
{
    QByteArray bytes;
    for (char c = buffer.readChar(); c != 0; c = buffer.readChar())
        bytes.append(c);
    return bytes;
}

// The name is fixed, so a second call for the same folder overwrites the file. The QFile closes as
// the function returns, so the bytes are written out before the buffer opens the path.
QString writeFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("source.pgn"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

} // namespace

TEST(TextBuffer, ReadsEveryByteOfATextIncludingTheLast)
{
    TextBuffer buffer;
    buffer.setText(QStringLiteral("e4 e5"));
    EXPECT_EQ(readAll(buffer), "e4 e5");
    EXPECT_TRUE(buffer.atEnd());
    EXPECT_EQ(buffer.readChar(), 0);
}

TEST(TextBuffer, ZeroByteReadsAsSpaceAndDoesNotEndTheSource)
{
    TextBuffer buffer;
    // The length is given because a plain C string would end at the first zero byte and leave the
    // array empty.
    buffer.setData(QByteArray("\0e4\0e5", 6));
    EXPECT_EQ(readAll(buffer), " e4 e5");
}

TEST(TextBuffer, CountsLinesAndReportsProgress)
{
    TextBuffer buffer;
    // Without a source there is nothing left to read, which counts as complete.
    EXPECT_EQ(buffer.progress(), 100);
    buffer.setText(QStringLiteral("a\nb\nc\nd"));
    EXPECT_EQ(buffer.progress(), 0);
    buffer.readChar();
    buffer.readChar();
    EXPECT_EQ(buffer.lines(), 2);
    // Two of the seven bytes are read: 200 / 7 gives 28 in whole numbers.
    EXPECT_EQ(buffer.progress(), 2 * 100 / 7);
    readAll(buffer);
    EXPECT_EQ(buffer.lines(), 4);
    EXPECT_EQ(buffer.progress(), 100);
}

// A line feed, a carriage return, or both in that order end one line, whether bytes are
// read one by one, skipped as white space or taken back.
TEST(TextBuffer, CountsEveryFormOfLineEnd)
{
    const struct
    {
        const char *what;
        QByteArray bytes;
        // One more than the number of line ends. In "mixed" the ends are \n, \r, \r\n and \n, thus
        // five lines: a line feed followed by a carriage return is two ends, not one.
        int lines;
    } cases[] = {
        {"line feeds", "a\nb\n\nc", 4},
        {"carriage returns", "a\rb\r\rc", 4},
        {"Windows line ends", "a\r\nb\r\n\r\nc", 4},
        {"mixed", "a\n\rb\r\n\nc", 5},
    };
    for (const auto &c : cases) {
        TextBuffer buffer;
        buffer.setData(c.bytes);
        readAll(buffer);
        EXPECT_EQ(buffer.lines(), c.lines) << c.what;
        EXPECT_EQ(TextBuffer::countLineEnds(c.bytes) + 1, c.lines) << c.what;

        buffer.setData(c.bytes);
        buffer.readChar();
        buffer.skipSpace([](char byte) { return byte == '\n' || byte == '\r'; });
        buffer.readChar();
        // Takes back the "b" and then the last byte of the line end. With Windows line ends this
        // stops between \r and \n, and reading on must not count that pair twice.
        buffer.unreadChar();
        buffer.unreadChar();
        readAll(buffer);
        EXPECT_EQ(buffer.lines(), c.lines) << c.what;
    }
}

TEST(TextBuffer, TryFunctionsReadOnlyOnAFullMatch)
{
    TextBuffer buffer;
    buffer.setText(QStringLiteral("1-0 x"));
    EXPECT_FALSE(buffer.tryChar('-'));
    EXPECT_EQ(buffer.readChar(), '1');
    // The first character matches and the second does not; the peek below shows that the matching
    // "-" was not consumed.
    EXPECT_FALSE(buffer.tryString("-1"));
    EXPECT_EQ(buffer.peekChar(), '-');
    // An empty string matches anywhere and moves nothing, so "-0" still follows.
    EXPECT_TRUE(buffer.tryString(""));
    EXPECT_TRUE(buffer.tryString("-0"));
    EXPECT_TRUE(buffer.tryChar(' '));
    EXPECT_FALSE(buffer.tryString("xy")); // runs into the end
    EXPECT_EQ(buffer.readChar(), 'x');
    EXPECT_EQ(buffer.readChar(), 0);
}

TEST(TextBuffer, TryUtf8MatchesTheRestOfTheSequenceJustBegun)
{
    TextBuffer buffer;
    buffer.setText(QStringLiteral("±x"));
    EXPECT_FALSE(buffer.tryUtf8("\xC2\xB1")); // nothing read yet
    // A plain char may be signed, and 0xC2 would then compare as a negative number.
    EXPECT_EQ(static_cast<unsigned char>(buffer.readChar()), 0xC2);
    EXPECT_FALSE(buffer.tryUtf8("\xE2\x88\x93"));
    // The caller passes the whole sequence, but its first byte is already read, so only \xB1 is
    // consumed and "x" comes next.
    EXPECT_TRUE(buffer.tryUtf8("\xC2\xB1"));
    EXPECT_EQ(buffer.readChar(), 'x');
}

TEST(TextBuffer, UnopenableFileReadsAsEmptySource)
{
    TextBuffer buffer;
    // The failure leaves a usable buffer that behaves like an empty source, so reading after it
    // needs no special case.
    EXPECT_FALSE(buffer.setFile(QStringLiteral("/nonexistent/file.pgn")));
    EXPECT_EQ(buffer.readChar(), 0);
    EXPECT_TRUE(buffer.atEnd());
    EXPECT_EQ(buffer.progress(), 100);
}

// The code page is the one expected after decoding; it stays Undecided while plain ASCII or valid
// UTF-8 is all that was met.
struct CharsetCase
{
    const char *name;
    QByteArray bytes;
    CharsetDecoder::CodePage codePage;
    QString text;
};

// The first text that is not UTF-8 decides the one-byte code page of the source.
TEST(TextBuffer, DecidesTheCodePageOnTheFirstTextThatIsNotUtf8)
{
    // The byte \xE9 would begin a three-byte UTF-8 sequence, but a space cannot continue it, so
    // "Ren\xE9 D" is Western. \xC0\xAF is a longer form than its character needs, which UTF-8
    // forbids, so both bytes are read as characters of their own.
    const CharsetCase cases[] = {
        {"ascii", "Muller", CharsetDecoder::Undecided, QStringLiteral("Muller")},
        {"utf8", "M\xC3\xBCller", CharsetDecoder::Undecided, QStringLiteral("Müller")},
        {"latin1", "M\xFCller", CharsetDecoder::Western, QStringLiteral("Müller")},
        {"latin1 accent then letter", "Ren\xE9 D", CharsetDecoder::Western, QStringLiteral("René D")},
        {"windows-1251", "\xA8\xE6\xE8\xEA \xB8\xE6 \xD7\xE5\xF0\xED\xFB\xE9", CharsetDecoder::Cyrillic,
            QStringLiteral("Ёжик ёж Черный")},
        {"utf8 cut at the end", "a\xC3", CharsetDecoder::Western, QStringLiteral("a\u00C3")},
        {"overlong utf8", "ab\xC0\xAF", CharsetDecoder::Western, QStringLiteral("ab\u00C0\u00AF")},
        {"lone continuation byte", "Br\x81ssel", CharsetDecoder::Western, QStringLiteral("Br\u0081ssel")},
    };
    for (const CharsetCase &c : cases) {
        TextBuffer buffer;
        buffer.setData(c.bytes);
        const QByteArray read = readAll(buffer);
        EXPECT_EQ(read, c.bytes) << c.name;
        EXPECT_EQ(buffer.decode(read), c.text) << c.name;
        EXPECT_EQ(buffer.decoder().codePage(), c.codePage) << c.name;
    }
}

TEST(TextBuffer, DecoderIsResetForEveryNewSource)
{
    TextBuffer buffer;
    buffer.setData("Ren\xE9 D");
    buffer.decode("Ren\xE9");
    // Without this state the checks below would pass even if the decoder were never reset.
    ASSERT_FALSE(buffer.decoder().isUnicode());
    buffer.setText(QStringLiteral("René"));
    readAll(buffer);
    EXPECT_TRUE(buffer.decoder().isUnicode());
    // A decoder still on the Western page would turn the two bytes of "é" into two characters.
    EXPECT_EQ(buffer.decode(QStringLiteral("René").toUtf8()), QStringLiteral("René"));
}

TEST(TextBuffer, ByteOrderMarkIsSkipped)
{
    TextBuffer buffer;
    buffer.setData("\xEF\xBB\xBF%x\ne4");
    EXPECT_EQ(readAll(buffer), "%x\ne4");
    // Two of the three bytes are not a mark, so they stay part of the text.
    buffer.setData("\xEF\xBB");
    EXPECT_EQ(readAll(buffer), "\xEF\xBB");
}

TEST(TextBuffer, FileWithoutFinalNewlineKeepsItsLastByte)
{
    QTemporaryDir dir;
    TextBuffer buffer;
    ASSERT_TRUE(buffer.setFile(writeFile(dir, "1. e4 e5 *")));
    EXPECT_EQ(readAll(buffer), "1. e4 e5 *");
}

// The first window holds 1 MiB; later windows keep 128 bytes of history before the refilled part.
TEST(TextBuffer, LargeFileAcrossRefillsKeepsEveryByteAndTakeBacks)
{
    QTemporaryDir dir;
    QByteArray bytes;
    const int lineLength = 64;
    // More than three first windows of data, so that reading needs several refills.
    while (bytes.size() < 3 * TextBuffer::firstRead + 1000)
        bytes += QByteArray(lineLength - 1, 'a') + '\n';
    // A zero byte as the first byte of a refill and a two-byte character across the first boundary.
    bytes[TextBuffer::firstRead - 1] = '\xC3';
    // Together with the byte before it this is "é"; the first window ends between the two.
    bytes[TextBuffer::firstRead] = '\xA9';
    bytes[TextBuffer::firstRead + TextBuffer::refillSize] = '\0';
    TextBuffer buffer;
    ASSERT_TRUE(buffer.setFile(writeFile(dir, bytes)));
    QByteArray read;
    int lastProgress = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        // The string is longer than what remains before the boundary. It cannot match, and the
        // failed attempt must leave the position alone, since the readChar() below has to return
        // byte i.
        if (i == TextBuffer::firstRead - 2 || i == TextBuffer::firstRead + TextBuffer::refillSize - 3) {
            EXPECT_FALSE(buffer.tryString("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!")) << i;
        }
        const char c = buffer.readChar();
        ASSERT_NE(c, 0) << "at " << i;
        read.append(c);
        EXPECT_GE(buffer.progress(), lastProgress);
        lastProgress = buffer.progress();
    }
    EXPECT_EQ(buffer.readChar(), 0);
    QByteArray expected = bytes;
    expected[TextBuffer::firstRead + TextBuffer::refillSize] = ' ';
    EXPECT_EQ(read, expected);
    // Counted on the changed bytes, as one line feed may have been overwritten above; the final
    // one opens a last, empty line.
    EXPECT_EQ(buffer.lines(), bytes.count('\n') + 1);
    EXPECT_EQ(buffer.progress(), 100);
    // Taking the split character for two stray bytes would have ended Unicode decoding.
    EXPECT_TRUE(buffer.decoder().isUnicode());
}

// The ASCII test reads words of eight bytes: a byte above 0x7F must count wherever it
// stands, in texts shorter than a word, of whole words and with a part word at the end.
TEST(CharsetDecoder, FindsAByteAboveAsciiAtEveryPlaceOfEveryLength)
{
    // Up to 20 covers the empty text, part words, one and two whole words, and two words with four
    // bytes over.
    for (int size = 0; size <= 20; ++size) {
        const QByteArray ascii(size, 'a');
        EXPECT_TRUE(CharsetDecoder::isAscii(ascii)) << size;
        for (int at = 0; at < size; ++at) {
            QByteArray bytes = ascii;
            bytes[at] = '\x80';
            EXPECT_FALSE(CharsetDecoder::isAscii(bytes)) << size << " " << at;
        }
    }
    // \x7F is the highest ASCII value, and as the eleventh byte it falls in the part word after
    // the first eight.
    EXPECT_TRUE(CharsetDecoder::isAscii(QByteArrayView(QByteArray("abcdefghij\x7F"))));
}
