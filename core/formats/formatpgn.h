// Writes games as PGN text that the PGN reader reads back into the same game.
#pragma once
#include "format.h"

class FormatPgn : public Format
{
    Q_OBJECT

public:
    explicit FormatPgn(QObject *parent = nullptr);

    // The same texts appended to `text`.
    static void appendKeyValue(QString &text, QStringView key, QStringView value);
    static void appendTagValue(QString &text, QStringView value);
    // The result as a PGN termination marker: one of the four (every text beginning with
    // "½" is a draw), anything else "*".
    static QString pgnResult(const QString &result);
    static const QString &variantTag();
    // Whether the header carries a PlyCount tag (by default it does). A PGN file written
    // back keeps its own choice: one without PlyCount tags gets none added.
    void setPlyCountWritten(bool written) { m_plyCountWritten = written; }

protected:
    QString formatHeader(const TagList &tags) const override;
    QString formatVariationStart(int depth, int flags) const override;
    QString formatVariationEnd(int depth) const override;
    QString formatNags(const NagSet &nags, bool mainLine) const override;
    QString formatComment(
        const QString &comment, unsigned short node, int depth, const QString &fen) override;
    QString formatResult(const QString &result) const override;
    bool isVerbatim(const QString &formatted) const override;
    bool interruptsMoves(const QString &comment) const override;
    // Each game's text depends on that game alone.
    std::unique_ptr<Format> gameWriter() const override;

private:
    static bool standardCastling(QString *fen);

    bool m_plyCountWritten = true;
    // Buffers kept from game to game and from comment to comment.
    mutable QString m_header;
    QString m_comment;
};
