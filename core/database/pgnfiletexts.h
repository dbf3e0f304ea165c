// The texts of a PGN file's games as the file holds them, found by what a writer writes for
// the game each text reads as. A file written back takes them for the games nobody changed,
// so that those keep their own layout, line ends, move numbers and tag order.
#pragma once

#include <QFile>
#include <QHash>
#include <QList>
#include <QString>

#include <utility>

class Format;

class PgnFileTexts
{
public:
    // Reads the games of `fileName` as opening the file as a database does; `writer` is the
    // one that writes the file back, with its settings. False when the file cannot be read.
    bool read(const QString &fileName, Format *writer);
    // For the text `written` of one game: the file's own text of that game (each used once),
    // else `written` with the file's line ends. The file must stay as it was until then.
    QString replace(QString written);

private:
    using Key = std::pair<size_t, size_t>;
    static Key keyOf(const QString &written);

    QFile m_file;
    const char *m_bytes = nullptr;
    // Offset and size of the file's texts of games that are written alike.
    QHash<Key, QList<std::pair<qint64, qint64>>> m_texts;
    QString m_lineEnd = QStringLiteral("\n");
};
