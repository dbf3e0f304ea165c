/*
 * Builds a book in two stages. EpubExport::saveFilter() turns each game into a chapter and passes
 * chapters, style sheet and diagrams to an EpubCreator, which writes them to its temporary folder
 * at once and remembers their names in lists. create() then derives the package file, the contents
 * page and the navigation file from those lists, draws the cover and packs everything, so whatever
 * belongs in the book has to be added before it. The first failure of any step is kept in
 * m_errorString, and create() does not pack once one is set.
 */
#include "epubexport.h"

#include "formatepub.h"
#include "formathtml.h"
#include "gamesource.h"
#include "zipwriter.h"

#include <taglist.h>

#include <configuration.h>
#include <services.h>

#include <QDate>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLinearGradient>
#include <QLocale>
#include <QPainter>
#include <QSaveFile>
#include <QTextStream>
#include <QUuid>

// ---- EpubCreator

EpubCreator::EpubCreator(QObject *parent)
    : QObject(parent)
    , m_identifier(QUuid::createUuid().toString(QUuid::WithBraces))
    , m_producer(QStringLiteral("TORVEX Quillon Pro"))
    , m_dir(m_folder.path())
{
    const Configuration *settings = Services::configuration();
    m_author = settings->textValue(Configuration::exportAuthor);
    m_title = settings->textValue(Configuration::exportTitle);
    // createFile() opens its path without making folders, so both must exist before the first
    // chapter or style is added.
    m_dir.mkdir(QStringLiteral("META-INF"));
    m_dir.mkdir(QStringLiteral("OEBPS"));
}

// Keeps the first message, since later failures often follow from it: when compress() cannot read
// an entry, its closing "Cannot write" does not hide the reason. The result is false so that
// callers can return it directly.
bool EpubCreator::fail(const QString &message)
{
    if (m_errorString.isEmpty())
        m_errorString = message;
    return false;
}

bool EpubCreator::createFile(const QString &path, const QString &text)
{
    QFile file(m_dir.filePath(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return fail(tr("Cannot write %1: %2").arg(path, file.errorString()));
    // The count is compared in bytes, not characters, because UTF-8 may need several bytes for one
    // character.
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size())
        return fail(tr("Cannot write %1: %2").arg(path, file.errorString()));
    return true;
}

// Numbers come from the list size, so the third chapter is chapter-3.html with the title "3. " and
// the given text, or "Chapter 3" when there is none. Both lists grow even when the write fails,
// because the contents and navigation pages read them with the same index. The failure itself
// stays in m_errorString.
bool EpubCreator::addChapter(const QString &content, const QString &title)
{
    const int n = int(m_chapterFiles.size()) + 1;
    const QString name = QStringLiteral("chapter-%1.html").arg(n);
    const bool written = createFile(QStringLiteral("OEBPS/%1").arg(name), content);
    m_chapterFiles.append(name);
    m_chapterTitles.append(
        title.isEmpty() ? tr("Chapter %1").arg(n) : QStringLiteral("%1. %2").arg(n).arg(title));
    return written;
}

// Names are relative to OEBPS, where the package file that lists them lies. The folder is made
// with the first image only; createCover() makes it for a book without diagrams.
bool EpubCreator::addImage(const QImage &image)
{
    const int n = int(m_imageFiles.size()) + 1;
    if (n == 1)
        m_dir.mkpath(QStringLiteral("OEBPS/images"));
    const QString name = QStringLiteral("images/image%1.png").arg(n);
    m_imageFiles.append(name);
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8, Qt::MonoOnly);
    if (!grey.save(m_dir.filePath(QStringLiteral("OEBPS/%1").arg(name)), "PNG"))
        return fail(tr("Cannot write the diagram %1.").arg(name));
    return true;
}

// The base name of the file becomes its id in the manifest, so it must differ from those of other
// styles and from the fixed ids such as "toc" and "ncx".
bool EpubCreator::addStyle(const QString &fileName, const QString &css)
{
    m_styleFiles.append(fileName);
    return createFile(QStringLiteral("OEBPS/") + fileName, css);
}

// Tells a reader where the package file is. The path must match the one create() writes.
QString EpubCreator::metaData() const
{
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
        "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
        "  <rootfiles>\n"
        "    <rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>\n"
        "  </rootfiles>\n"
        "</container>\n");
}

// The manifest names the files of the book and the spine gives the reading order by manifest id.
// The result reflects the lists at the time of the call, so a chapter added afterwards would be
// packed but not listed. The cover is listed under a fixed name, although create() draws it only
// later.
QString EpubCreator::contentData() const
{
    QString text;
    text += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    text += QStringLiteral(
        "<package xmlns=\"http://www.idpf.org/2007/opf\" unique-identifier=\"BookId\" version=\"2.0\">\n");
    text += QStringLiteral("<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                           "xmlns:opf=\"http://www.idpf.org/2007/opf\">\n");
    text += QStringLiteral("  <dc:title>%1</dc:title>\n").arg(FormatHtml::escape(m_title));
    text += QStringLiteral("  <dc:creator opf:role=\"aut\">%1</dc:creator>\n").arg(FormatHtml::escape(m_author));
    text += QStringLiteral("  <dc:contributor opf:role=\"bkp\">%1</dc:contributor>\n").arg(FormatHtml::escape(m_producer));
    text += QStringLiteral("  <dc:date>%1</dc:date>")
                .arg(QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    text += QStringLiteral("  <dc:subject>chess</dc:subject>\n");
    // The same identifier goes into the navigation file as dtb:uid; the two have to agree for
    // readers to match them.
    text += QStringLiteral("  <dc:identifier id=\"BookId\">%1</dc:identifier>\n").arg(m_identifier);
    // Only the language part of the locale name is kept: "de_DE" gives "de".
    text += QStringLiteral("  <dc:language>%1</dc:language>\n").arg(QLocale().name().left(2));
    // The content value refers to the manifest id of the cover picture below, not to its file
    // name.
    text += QStringLiteral("<meta name=\"cover\" content=\"cover-image\"/>\n</metadata>\n<manifest>\n");
    text += QStringLiteral("  <item id=\"toc\" href=\"toc.html\" media-type=\"application/xhtml+xml\"/>\n");
    for (int n = 1; n <= m_chapterFiles.size(); ++n)
        text += QStringLiteral(
            "  <item id=\"chapter-%1\" href=\"%2\" media-type=\"application/xhtml+xml\"/>\n")
                    .arg(n)
                    .arg(m_chapterFiles.at(n - 1));
    for (int n = 1; n <= m_imageFiles.size(); ++n)
        text += QStringLiteral("  <item id=\"image-%1\" href=\"%2\" media-type=\"image/png\"/>\n")
                    .arg(n)
                    .arg(m_imageFiles.at(n - 1));
    text += QStringLiteral(
        "  <item id=\"cover-image\" href=\"images/cover.jpg\" media-type=\"image/jpeg\"/>\n");
    // A file "style.css" gets the id "style".
    for (const QString &style : m_styleFiles)
        text += QStringLiteral("  <item id=\"%1\" href=\"%2\" media-type=\"text/css\"/>\n")
                    .arg(FormatHtml::escape(QFileInfo(style).baseName()), FormatHtml::escape(style));
    text += QStringLiteral("  <item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n");
    text += QStringLiteral("</manifest>\n<spine toc=\"ncx\">\n");
    // These references repeat the ids given in the manifest loop, so both must change together.
    for (int n = 1; n <= m_chapterFiles.size(); ++n)
        text += QStringLiteral("  <itemref idref=\"chapter-%1\" linear=\"yes\"/>\n").arg(n);
    text += QStringLiteral("</spine>\n");
    // first() needs at least one chapter; a book without games gets no guide.
    if (!m_chapterFiles.isEmpty()) {
        text += QStringLiteral("<guide>\n");
        text += QStringLiteral("  <reference type=\"text\" title=\"Start\" href=\"%1\"/>\n")
                    .arg(m_chapterFiles.first());
        text += QStringLiteral("  <reference type=\"toc\" title=\"Table of contents\" href=\"toc.html\"/>\n");
        text += QStringLiteral("</guide>\n");
    }
    text += QStringLiteral("</package>\n");
    return text;
}

// The links are bare file names because this page is stored beside the chapters in OEBPS. Titles
// come from game data and are escaped, so that a "&" or "<" in a name keeps the page well-formed.
QString EpubCreator::tableOfContents() const
{
    QString text;
    text += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    text += QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
                           "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n");
    text += QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\">\n");
    text += QStringLiteral("<head>\n<title>%1</title>\n</head>\n<body>\n<h3>Table of contents</h3>\n<ol>\n")
                .arg(FormatHtml::escape(tr("Table of contents")));
    for (int n = 0; n < m_chapterFiles.size(); ++n)
        text += QStringLiteral("<li><a href=\"%1\">%2</a></li>\n")
                    .arg(m_chapterFiles.at(n), FormatHtml::escape(m_chapterTitles.at(n)));
    text += QStringLiteral("</ol>\n</body>\n</html>\n");
    return text;
}

// A flat list, hence the depth of 1: one navPoint per chapter, in the order of the spine.
QString EpubCreator::ncxData() const
{
    QString text;
    text += QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    text += QStringLiteral("<!DOCTYPE ncx PUBLIC \"-//NISO//DTD ncx 2005-1//EN\" "
                           "\"http://www.daisy.org/z3986/2005/ncx-2005-1.dtd\">\n");
    text += QStringLiteral("<ncx version=\"2005-1\" xmlns=\"http://www.daisy.org/z3986/2005/ncx/\">\n");
    text += QStringLiteral("<head>\n");
    text += QStringLiteral("  <meta name=\"dtb:uid\" content=\"%1\"/>\n").arg(m_identifier);
    text += QStringLiteral("  <meta name=\"epub-creator\" content=\"%1\"/>\n").arg(FormatHtml::escape(m_producer));
    text += QStringLiteral("  <meta name=\"dtb:depth\" content=\"1\"/>\n");
    text += QStringLiteral("  <meta name=\"dtb:totalPageCount\" content=\"0\"/>\n");
    text += QStringLiteral("  <meta name=\"dtb:maxPageNumber\" content=\"0\"/>\n");
    text += QStringLiteral("</head>\n");
    text += QStringLiteral("<docTitle><text>%1</text></docTitle>\n").arg(FormatHtml::escape(m_title));
    text += QStringLiteral("<docAuthor><text>%1</text></docAuthor>\n").arg(FormatHtml::escape(m_author));
    text += QStringLiteral("<navMap>\n");
    for (int n = 1; n <= m_chapterFiles.size(); ++n) {
        // One arg() call fills both places, so chapter 3 becomes navpoint-3 with playOrder 3.
        text += QStringLiteral("  <navPoint id=\"navpoint-%1\" playOrder=\"%1\">\n").arg(n);
        text += QStringLiteral("    <navLabel><text>%1</text></navLabel>\n")
                    .arg(FormatHtml::escape(m_chapterTitles.at(n - 1)));
        text += QStringLiteral("    <content src=\"%1\"/>\n").arg(m_chapterFiles.at(n - 1));
        text += QStringLiteral("  </navPoint>\n");
    }
    text += QStringLiteral("</navMap>\n</ncx>\n");
    return text;
}

QImage EpubCreator::coverBackground()
{
    QImage image(600, 900, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 0, 900);
    gradient.setColorAt(0, QColor(0x1d, 0x2b, 0x3a));
    gradient.setColorAt(1, QColor(0x0b, 0x12, 0x1a));
    painter.fillRect(image.rect(), gradient);
    // A faint board in the lower half, dark enough for the light text above it.
    const int square = 50;
    // Eight squares of 50 make a board 400 wide, which leaves 100 on either side of the 600. It
    // covers rows 430 to 829 of the 900.
    const QPoint origin(100, 430);
    for (int file = 0; file < 8; ++file)
        for (int rank = 0; rank < 8; ++rank)
            if ((file + rank) % 2 == 0)
                painter.fillRect(origin.x() + file * square, origin.y() + rank * square, square, square,
                    QColor(255, 255, 255, 18));
    // The painter has to let go of the image before the image is returned.
    painter.end();
    return image;
}

// Draws the author at the top, the title beneath it and the producer in the bottom strip of 50
// pixels. The text is placed by measured height, so a long author name that wraps pushes the title
// down.
bool EpubCreator::createCover()
{
    QImage cover = coverBackground();
    QPainter painter(&cover);
    painter.setPen(QColor(240, 240, 240));
    QFont font(QStringLiteral("Trebuchet MS"));
    font.setPointSize(30);
    painter.setFont(font);
    const int w = cover.width();
    const int h = cover.height();
    QRect drawn;
    // The corner points are inclusive: 50 to 549 is a text width of 500. The rectangle really used
    // comes back in drawn.
    painter.drawText(QRect(QPoint(50, 50), QPoint(w - 51, h - 101)), Qt::AlignHCenter | Qt::TextWordWrap,
        m_author, &drawn);
    // Without an author nothing is drawn and the rectangle stays invalid, so the title starts at
    // 50. If the author ends at row 95, the title starts at 145.
    const int below = drawn.isValid() ? drawn.bottom() : 0;
    font.setPointSize(40);
    painter.setFont(font);
    painter.drawText(QRect(QPoint(50, below + 50), QPoint(w - 51, below + h - 101)),
        Qt::AlignHCenter | Qt::TextWordWrap, m_title);
    font.setPointSize(14);
    painter.setFont(font);
    painter.drawText(
        QRect(QPoint(0, h - 50), QPoint(w - 1, h - 1)), Qt::AlignHCenter | Qt::TextWordWrap, m_producer);
    painter.end();
    // mkpath() also succeeds when addImage() has already made the folder.
    m_dir.mkpath(QStringLiteral("OEBPS/images"));
    if (!cover.save(m_dir.filePath(QStringLiteral("OEBPS/images/cover.jpg")), "JPEG"))
        return fail(tr("Cannot write the cover image."));
    return true;
}

// Packs the working folder under paths relative to it, which are the paths the container and
// package files use. QSaveFile collects the output apart from the target until commit(), so each
// earlier return leaves an existing book untouched.
bool EpubCreator::compress(const QString &fileName)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return fail(tr("Cannot write %1: %2").arg(QFileInfo(fileName).fileName(), file.errorString()));
    ZipWriter zip(&file);
    const auto addEntry = [&](const QString &relative, bool deflate) {
        QFile entry(m_dir.filePath(relative));
        if (!entry.open(QIODevice::ReadOnly))
            return fail(tr("Cannot read %1.").arg(relative));
        return zip.addFile(relative, entry.readAll(), deflate);
    };
    // This entry lies at the top of the working folder, outside the two folders walked below, and
    // it has to precede them uncompressed.
    bool ok = addEntry(QStringLiteral("mimetype"), false);
    for (const QString &folder : {QStringLiteral("META-INF"), QStringLiteral("OEBPS")}) {
        QStringList files;
        QDirIterator it(m_dir.filePath(folder), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(m_dir.relativeFilePath(it.next()));
        // The directory iterator promises no order; sorting gives the same entry order for the
        // same files.
        files.sort();
        for (const QString &relative : files)
            ok = ok && addEntry(relative, true);
    }
    // Ends the archive after the last entry and before commit(). It is skipped after a failure, as
    // are the remaining entries.
    ok = ok && zip.finish();
    if (!ok) {
        file.cancelWriting();
        return fail(tr("Cannot write %1.").arg(QFileInfo(fileName).fileName()));
    }
    if (!file.commit())
        return fail(tr("Cannot write %1: %2").arg(QFileInfo(fileName).fileName(), file.errorString()));
    return true;
}

// Each step stands before "&& ok", so it runs even after an earlier one failed. The test of
// m_errorString also catches failed addChapter(), addStyle() and addImage() calls, whose results
// saveFilter() does not look at.
bool EpubCreator::create(const QString &fileName)
{
    bool ok = createFile(QStringLiteral("mimetype"), QStringLiteral("application/epub+zip"));
    ok = createFile(QStringLiteral("META-INF/container.xml"), metaData()) && ok;
    ok = createFile(QStringLiteral("OEBPS/content.opf"), contentData()) && ok;
    ok = createFile(QStringLiteral("OEBPS/toc.html"), tableOfContents()) && ok;
    ok = createFile(QStringLiteral("OEBPS/toc.ncx"), ncxData()) && ok;
    ok = createCover() && ok;
    // An incomplete book never replaces the target.
    return ok && m_errorString.isEmpty() && compress(fileName);
}

// ---- EpubExport

EpubExport::EpubExport(QObject *parent)
    : QObject(parent)
{ }

bool EpubExport::saveFilter(const GameSource &games, const QString &fileName)
{
    m_errorString.clear();
    const QString blocked = games.readBlockReason();
    if (!blocked.isEmpty()) {
        m_errorString = blocked;
        return false;
    }
    EpubCreator creator;
    if (!creator.workingPath().isEmpty() && !QFileInfo(creator.workingPath()).isDir()) {
        m_errorString = tr("Cannot create a temporary folder.");
        return false;
    }
    // One writer serves all games, and its style sheet and diagrams are fetched after the loop,
    // when the last game has been written. With no games the loop is skipped and the book holds no
    // chapters.
    FormatEpub writer;
    for (int row = 0; row < games.size(); ++row) {
        const Game game = games.game(row);
        creator.addChapter(writer.saveGame(game), game.tags().players(QStringLiteral(" - ")));
    }
    creator.addStyle(writer.cssFilename(), writer.css());
    for (const QImage &image : writer.diagrams())
        creator.addImage(image);
    if (!creator.create(fileName)) {
        m_errorString = creator.errorString();
        return false;
    }
    return true;
}
