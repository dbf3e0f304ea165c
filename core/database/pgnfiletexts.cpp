#include "pgnfiletexts.h"

#include "importpipeline.h"

#include <format.h>
#include <pgnimport.h>

namespace {

// The first line end of the file: a line feed, a carriage return, or both.
QString lineEndOf(QByteArrayView bytes)
{
    for (qsizetype at = 0; at < bytes.size(); ++at) {
        if (bytes.at(at) == '\n')
            return QStringLiteral("\n");
        if (bytes.at(at) == '\r')
            return at + 1 < bytes.size() && bytes.at(at + 1) == '\n' ? QStringLiteral("\r\n")
                                                                     : QStringLiteral("\r");
    }
    return QStringLiteral("\n");
}

} // namespace

PgnFileTexts::Key PgnFileTexts::keyOf(const QString &written)
{
    return {qHash(written, 0x5bd1e995u), qHash(written, 0x9e3779b97f4a7c15u)};
}

bool PgnFileTexts::read(const QString &fileName, Format *writer)
{
    m_texts.clear();
    m_file.setFileName(fileName);
    if (!m_file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = m_file.size();
    if (size == 0)
        return true;
    m_bytes = reinterpret_cast<const char *>(m_file.map(0, size));
    if (!m_bytes)
        return false;
    const QByteArrayView bytes(m_bytes, size);
    m_lineEnd = lineEndOf(bytes);
    // Read as the file is opened as a database: its own ECO codes stay.
    PgnImport reader;
    reader.setVerbose(false);
    reader.setOverwriteEco(false);
    QList<Game> games;
    for (qint64 start = 0; start < size;) {
        const qsizetype cut = ImportPipeline::findCut(bytes, start + 1);
        const qint64 end = cut < 0 ? size : cut;
        const QByteArray text = QByteArray::fromRawData(m_bytes + start, end - start);
        games.clear();
        // Only a text that holds one game, reads without an error as UTF-8, and holds the
        // ECO code its game has (none filled in by the classification) stands for its game.
        if (reader.readChunk(text, QString(), 0, CharsetDecoder::Undecided, &games)
            && reader.chunkCodePage() == CharsetDecoder::Undecided && games.size() == 1
            && (games.first().tag(TagECO).isEmpty() || text.contains("[ECO ")))
            m_texts[keyOf(writer->saveGame(games.first()))].append({start, end - start});
        start = end;
    }
    return true;
}

QString PgnFileTexts::replace(QString written)
{
    const auto found = m_texts.find(keyOf(written));
    if (found != m_texts.end() && !found->isEmpty()) {
        const auto [offset, size] = found->takeFirst();
        QString text = QString::fromUtf8(m_bytes + offset, size);
        // The last game of a file may end without a line end; another may follow it here.
        if (!text.endsWith(QLatin1Char('\n')) && !text.endsWith(QLatin1Char('\r')))
            text += m_lineEnd;
        return text;
    }
    if (m_lineEnd != QLatin1String("\n"))
        written.replace(QLatin1Char('\n'), m_lineEnd);
    return written;
}
