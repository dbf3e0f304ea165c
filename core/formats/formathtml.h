// The common base of the HTML writers (notation view, column form, HTML export, print):
// moves, NAGs and comments as classed spans, main-line comments and the first six
// levels of variations as indented blocks, deeper ones in parentheses, labels that
// number alternatives (A, B, A1, A1.1), and a style sheet from the settings. Every
// text taken from a game is HTML-escaped.
#pragma once
#include "format.h"
#include "moveformatter.h"

#include <QList>
#include <QMap>
#include <QStringList>

class FormatHtml : public Format
{
    Q_OBJECT

public:
    enum Color { MainlineColor = 0, VariationColor = 1, NagColor = 2, CommentColor = 3 };

    explicit FormatHtml(QObject *parent = nullptr);

    virtual QString fontStyle() const;
    virtual void configure();

    void addStyle(const QString &selector, const QString &declarations);
    void setColor(Color role, const QString &color);
    virtual QString color(Color role) const;
    void setPieceFormat(int format) { m_formatter.setPieceFormat(format); }
    PieceFormat pieceFormat() const { return m_formatter.pieceFormat(); }
    QString formatSingleMove(const QString &move) const { return m_formatter.format(move); }
    QString formatSan(const QString &move) const { return m_formatter.format(move); }
    bool needsSpace(const QString &text) const;
    QString styles() const;
    QString formatVariationLabel(int) const;

    // Escapes text for HTML content and attribute values.
    static QString escape(const QString &text);

protected:
    virtual QString formatEntity(const QString &cssClass, const QString &anchor, const QString &text) const;
    virtual QString commentText(const QString &comment) const;
    virtual bool isCommentInline(int depth, const QString &comment) const;
    virtual QString fontStyle(const QString &family, int size) const;
    virtual QString variationBlockStart(int depth) const;
    virtual QString variationBlockEnd(int depth) const;

    QString formatHeader(const TagList &tags) const override;
    QString formatMove(const QString &move, unsigned short node, int depth, int flags) const override;
    QString formatNags(const NagSet &nags, bool mainLine) const override;
    QString formatComment(
        const QString &comment, unsigned short node, int depth, const QString &fen) override;
    QString formatPrecomment(
        const QString &comment, unsigned short node, int depth, const QString &fen) override;
    QString formatVariationStart(int depth, int flags) const override;
    QString formatVariationEnd(int depth) const override;
    QString formatResult(const QString &result) const override;
    QString formatPreamble() const override;
    QString formatPostamble() const override;

    MoveFormatterWrapper &formatter() { return m_formatter; }
    const MoveFormatterWrapper &formatter() const { return m_formatter; }

private:
    QStringList m_colors;
    MoveFormatterWrapper m_formatter;
    QMap<QString, QString> m_styles;
    mutable QList<int> m_variationCounters;
};
