/*
 * Checks the EPUB output at two levels: the page FormatEpub makes for one game, and the finished
 * book that EpubExport writes from a game source. For the book, the tests take the archive apart
 * themselves: readZip walks and unpacks the entries, bookFiles turns them into a map by name, and
 * expectWellFormed parses the markup. annotatedGame supplies a game with nested variations,
 * comments and characters that need escaping. Title and author come from the configuration, so
 * they are set before saveFilter runs and reset after it.
 */
#include "epubexport.h"
#include "formatepub.h"
#include "gamesource.h"
#include "printers.h"
#include "writer_support.h"

#include <configuration.h>

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include <zlib.h>

using writertest::gameFromMoves;

namespace {

// One archive member after unpacking: data holds the uncompressed bytes whatever the method was.
// The method starts at -1, which a 16-bit field cannot give, so an unset value does not pass for
// 0, the number for stored data.
struct ZipEntry
{
    QString name;
    int method = -1;
    QByteArray data;
};

// Builds the number from single bytes, lowest first, as ZIP stores it, so the byte order and
// alignment rules of the machine do not matter. The bytes 50 4b 03 04 give 0x04034b50. The caller
// makes sure that four bytes remain at the offset.
quint32 read32(const QByteArray &bytes, qsizetype at)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 read16(const QByteArray &bytes, qsizetype at)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData() + at);
    return quint16(p[0] | p[1] << 8);
}

// Reads the local entries of an archive in their order.
QList<ZipEntry> readZip(const QByteArray &bytes)
{
    QList<ZipEntry> entries;
    qsizetype at = 0;
    // A local header has 30 fixed bytes, followed by the name, the extra field and the packed
    // data. The walk ends at the first record with another signature, normally the central
    // directory. It relies on the sizes in the local header, so the writer must fill them in there
    // and not in a descriptor behind the data.
    while (at + 30 <= bytes.size() && read32(bytes, at) == 0x04034b50) {
        ZipEntry entry;
        entry.method = read16(bytes, at + 8);
        const quint32 crc = read32(bytes, at + 14);
        const quint32 packed = read32(bytes, at + 18);
        const quint32 size = read32(bytes, at + 22);
        const quint16 nameLength = read16(bytes, at + 26);
        const quint16 extra = read16(bytes, at + 28);
        entry.name = QString::fromUtf8(bytes.mid(at + 30, nameLength));
        const QByteArray body = bytes.mid(at + 30 + nameLength + extra, packed);
        if (entry.method == 0) {
            entry.data = body;
        } else {
            // The header gives the unpacked size, so the buffer has its final length at once and a
            // single inflate call must reach the end of the stream. Negative window bits select
            // raw deflate data, since ZIP members carry no zlib header.
            entry.data.resize(size);
            z_stream stream {};
            inflateInit2(&stream, -MAX_WBITS);
            stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(body.constData()));
            stream.avail_in = uInt(body.size());
            stream.next_out = reinterpret_cast<Bytef *>(entry.data.data());
            stream.avail_out = uInt(size);
            EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END) << entry.name.toStdString();
            inflateEnd(&stream);
        }
        // The checksum covers the unpacked bytes, so one check after both branches serves stored
        // and deflated entries alike.
        EXPECT_EQ(quint32(crc32(
                      0, reinterpret_cast<const Bytef *>(entry.data.constData()), uInt(entry.data.size()))),
            crc)
            << entry.name.toStdString();
        entries.append(entry);
        // For the mimetype entry, with an 8-byte name, 20 bytes of data and no extra field, the
        // next header starts 58 bytes further on.
        at += 30 + nameLength + extra + packed;
    }
    return entries;
}

// The map loses the order of the entries, so the EPUB rule that an uncompressed mimetype comes
// first is checked on the list before. If a name occurs twice, the later entry wins.
QMap<QString, QByteArray> bookFiles(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<ZipEntry> entries = readZip(file.readAll());
    QMap<QString, QByteArray> files;
    EXPECT_FALSE(entries.isEmpty());
    if (!entries.isEmpty()) {
        EXPECT_EQ(entries.first().name, QStringLiteral("mimetype"));
        EXPECT_EQ(entries.first().method, 0);
        EXPECT_EQ(entries.first().data, QByteArray("application/epub+zip"));
    }
    for (const ZipEntry &entry : entries)
        files.insert(entry.name, entry.data);
    return files;
}

// atEnd() also turns true after a parse error, so the loop ends on broken markup too, and
// hasError() tells the two cases apart.
void expectWellFormed(const QString &name, const QByteArray &text)
{
    QXmlStreamReader reader(text);
    while (!reader.atEnd())
        reader.readNext();
    EXPECT_FALSE(reader.hasError()) << name.toStdString() << ": " << reader.errorString().toStdString()
                                    << "\n"
                                    << text.toStdString();
}

// The main line has nodes 1 to 5. The variation 1...c5 2.Nf3 d6 replaces node 2, and stepping back
// one move before adding Nc6 makes that an alternative to d6, one level deeper.
Game annotatedGame()
{
    Game game = gameFromMoves({QStringLiteral("e4"), QStringLiteral("e5"), QStringLiteral("Nf3"),
        QStringLiteral("Nc6"), QStringLiteral("Bb5")});
    game.setTag(TagWhite, QStringLiteral("Smith & <Jones>"));
    game.setTag(TagBlack, QStringLiteral("\"Black\""));
    game.setComment(1, QStringLiteral("Good & <bold> [diagram] after"));
    game.goToNode(1);
    const unsigned short c5 = game.addVariation(QStringLiteral("c5"));
    game.addMove(QStringLiteral("Nf3"));
    game.addMove(QStringLiteral("d6"));
    game.backward(1);
    game.addVariation(QStringLiteral("Nc6"));
    game.goToNode(c5);
    game.setComment(c5, QStringLiteral(", a comment"));
    game.setPrecomment(3, QStringLiteral("Before Nf3"));
    game.addNag(3, Nag(1));
    game.setResult(WhiteWins);
    return game;
}

} // namespace

TEST(EpubWriter, ChaptersNestBlocksAndEscapeTexts)
{
    FormatEpub writer;
    const QString page = writer.saveGame(annotatedGame());
    expectWellFormed(QStringLiteral("chapter"), page.toUtf8());
    EXPECT_TRUE(page.contains(QStringLiteral("Smith &amp; &lt;Jones&gt;")));
    // The [diagram] mark inside the comment on 1.e4 becomes an image paragraph between the two
    // parts of the text. The page holds just the reference; the diagram itself is listed in
    // diagrams().
    EXPECT_TRUE(page.contains(
        QStringLiteral("<p class=\"diagram\"><img alt=\"Diagram 1\" src=\"images/image1.png\"/></p>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<b>1.e4</b>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<p class=\"result\"><b>1-0</b></p>")));
    EXPECT_EQ(writer.diagrams().size(), 1);
    // A comment starting with a comma sticks to its move.
    EXPECT_TRUE(page.contains(QStringLiteral(" 1...c5, a comment"))) << page.toStdString();
}

TEST(EpubWriter, StyleSheetAndPuzzleDiagram)
{
    FormatEpub writer;
    EXPECT_TRUE(writer.css().startsWith(QStringLiteral("@page {margin: 5px;}\np {margin: 0;}\n")));
    // No comment asks for a diagram here: the nonstandard starting position alone brings one, with
    // the class "puzzle". Without player names the heading falls back to the game number.
    Game game;
    Board board;
    board.fromFen(QStringLiteral("4k3/8/8/8/8/8/4P3/4K3 w - - 0 1"));
    game.setStartingBoard(board);
    game.addMove(QStringLiteral("e4"));
    const QString page = writer.saveGame(game);
    EXPECT_TRUE(page.contains(
        QStringLiteral("<p class=\"puzzle\"><img alt=\"Diagram 1\" src=\"images/image1.png\"/></p>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<h4><small>Game 1</small>")));
    expectWellFormed(QStringLiteral("puzzle"), page.toUtf8());
}

TEST(EpubExport, BookHasMimetypeFirstAndWellFormedFiles)
{
    QTemporaryDir dir;
    writertest::setSetting(Configuration::exportTitle, QStringLiteral("Games & <Notes>"));
    writertest::setSetting(Configuration::exportAuthor, QStringLiteral("A. Author"));
    // The game in the middle has no tags and no moves. It must still take a chapter, so that the
    // third game lands in chapter-3.html.
    MemoryGameSource source(QStringLiteral("db"), {annotatedGame(), Game(), annotatedGame()});
    EpubExport book;
    const QString path = dir.filePath(QStringLiteral("book.epub"));
    ASSERT_TRUE(book.saveFilter(source, path)) << book.errorString().toStdString();
    writertest::resetSettings();
    const QMap<QString, QByteArray> files = bookFiles(path);
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (it.key().endsWith(QLatin1String(".xml")) || it.key().endsWith(QLatin1String(".opf"))
            || it.key().endsWith(QLatin1String(".ncx")) || it.key().endsWith(QLatin1String(".html")))
            expectWellFormed(it.key(), it.value());
    }
    EXPECT_TRUE(files.contains(QStringLiteral("META-INF/container.xml")));
    EXPECT_TRUE(files.contains(QStringLiteral("OEBPS/images/cover.jpg")));
    EXPECT_TRUE(files.contains(QStringLiteral("OEBPS/images/image2.png")));
    EXPECT_TRUE(files.contains(QStringLiteral("OEBPS/chapter-3.html")));
    const QString opf = QString::fromUtf8(files.value(QStringLiteral("OEBPS/content.opf")));
    EXPECT_TRUE(opf.contains(QStringLiteral("<dc:title>Games &amp; &lt;Notes&gt;</dc:title>")));
    // Image numbers run on through the book: each annotated game brings one diagram, so the one in
    // chapter 3 is image2. The manifest has to name it with the same path as the archive.
    EXPECT_TRUE(opf.contains(
        QStringLiteral("<item id=\"image-2\" href=\"images/image2.png\" media-type=\"image/png\"/>")));
    EXPECT_TRUE(
        opf.contains(QStringLiteral("<reference type=\"text\" title=\"Start\" href=\"chapter-1.html\"/>")));
    const QString toc = QString::fromUtf8(files.value(QStringLiteral("OEBPS/toc.html")));
    // A game without player names is listed by its chapter number, one with names by its number
    // and both players.
    EXPECT_TRUE(toc.contains(QStringLiteral("<li><a href=\"chapter-2.html\">Chapter 2</a></li>")));
    EXPECT_TRUE(toc.contains(QStringLiteral("1. Smith &amp; &lt;Jones&gt; - &quot;Black&quot;")));
    QImage image;
    EXPECT_TRUE(image.loadFromData(files.value(QStringLiteral("OEBPS/images/image1.png"))));
    EXPECT_TRUE(image.isGrayscale());
    EXPECT_TRUE(image.loadFromData(files.value(QStringLiteral("OEBPS/images/cover.jpg"))));
    EXPECT_EQ(image.size(), QSize(600, 900));

    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    // A second opinion from an independent reader, which also goes through the central directory
    // that readZip does not visit. Where unzip is not installed, the step is skipped.
    if (!unzip.isEmpty()) {
        EXPECT_EQ(QProcess::execute(unzip, {QStringLiteral("-tqq"), path}), 0);
    }
}

TEST(EpubExport, EmptySetAndFailures)
{
    QTemporaryDir dir;
    EpubExport book;
    const QString path = dir.filePath(QStringLiteral("empty.epub"));
    // A source without games still gives a complete book, with an empty spine and no guide, as
    // there is no first chapter to point to.
    ASSERT_TRUE(book.saveFilter(MemoryGameSource(), path));
    const QMap<QString, QByteArray> files = bookFiles(path);
    const QString opf = QString::fromUtf8(files.value(QStringLiteral("OEBPS/content.opf")));
    EXPECT_TRUE(opf.contains(QStringLiteral("<spine toc=\"ncx\">\n</spine>")));
    EXPECT_FALSE(opf.contains(QStringLiteral("<guide>")));

    // An unwritable target reports failure and leaves the old file intact.
    const QString folder = dir.filePath(QStringLiteral("folder.epub"));
    // A folder at the target path cannot be replaced by a file whatever rights the user has, so
    // this failure also occurs when the tests run as root.
    QDir().mkpath(folder);
    EXPECT_FALSE(book.saveFilter(MemoryGameSource(QString(), {annotatedGame()}), folder));
    EXPECT_FALSE(book.errorString().isEmpty());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    QFile old(path);
    const qint64 before = QFileInfo(path).size();
    MemoryGameSource blocked(QString(), {annotatedGame()});
    // Here the source refuses to be read while the target is writable, so the book saved above
    // must keep its size.
    blocked.setReadBlockReason(QStringLiteral("locked"));
    EXPECT_FALSE(book.saveFilter(blocked, path));
    EXPECT_EQ(QFileInfo(path).size(), before);
}
