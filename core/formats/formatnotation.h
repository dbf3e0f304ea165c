// The HTML of the notation panel: every move, comment and precomment is a link
// ("move:%1", "cmt:%1", "precmt:%1" with the node number), colours follow the light or
// dark palette, comments show their commands as display text. The column form writes
// one move pair per table row.
#pragma once
#include "formathtml.h"

class FormatNotation : public FormatHtml
{
    Q_OBJECT

public:
    explicit FormatNotation(QObject *parent = nullptr);

    void setColors();
    void configure() override;
    void updateFont();

protected:
    QString formatPreamble() const override;
    QString formatEntity(const QString &cssClass, const QString &anchor, const QString &text) const override;
    QString commentText(const QString &comment) const override;
    bool isCommentInline(int depth, const QString &comment) const override;

private:
    static QString withElements(QString sheet);
};

class FormatColumnNotation : public FormatNotation
{
    Q_OBJECT

public:
    explicit FormatColumnNotation(QObject *parent = nullptr);

protected:
    QString formatPreamble() const override;
    QString formatMove(const QString &move, unsigned short node, int depth, int flags) const override;
    QString formatComment(
        const QString &comment, unsigned short node, int depth, const QString &fen) override;
    QString formatPrecomment(
        const QString &comment, unsigned short node, int depth, const QString &fen) override;
    QString formatResult(const QString &result) const override;
    QString variationBlockStart(int depth) const override;
    QString variationBlockEnd(int depth) const override;

private:
    QString columnComment(const QString &comment, const QString &anchor);

    // A table row holding main-line moves is open.
    mutable bool m_rowOpen = false;
};
