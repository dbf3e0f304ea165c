// The game writer of the EPUB export: one complete XHTML 1.1 page per game, with a
// heading, main-line moves in bold, variations and comments as indented blocks, diagram
// images where comments ask for them and for set-up positions, and the result. Texts
// are XML-escaped and every page closes what it opened, so each chapter is well-formed.
#pragma once
#include "format.h"
#include "moveformatter.h"

#include <QImage>
#include <QList>
#include <QStringList>

class DiagramCreator;

class FormatEpub : public Format
{
    Q_OBJECT

public:
    enum DiagramType { DiagramInComment = 0, PuzzleDiagram = 1 };

    explicit FormatEpub(QObject *parent = nullptr);

    QString cssFilename() const { return m_cssFilename; }
    QString css() const;
    QList<QImage> diagrams() const { return m_diagrams; }

    QString open(const QString &element);
    QString close(const QString &element);
    QString open(const QStringList &elements);
    QString close(const QStringList &elements);
    QString diagramTag(DiagramType type) const;
    QString formatSan(const QString &san) const { return m_formatter.format(san); }
    bool needsSpace(const QString &text) const;

protected:
    QString formatHeader(const TagList &tags) const override;
    void initializeGame(Game *game) override;
    QString formatVariationStart(int depth, int flags) const override;
    QString formatVariationEnd(int depth) const override;
    QString formatMove(const QString &move, unsigned short node, int depth, int flags) const override;
    QString formatNags(const NagSet &nags, bool mainLine) const override;
    QString formatComment(
        const QString &comment, unsigned short node, int depth, const QString &fen) override;
    QString formatPrecomment(
        const QString &comment, unsigned short node, int depth, const QString &fen) override;
    QString formatResult(const QString &result) const override;
    QString formatPreamble() const override;
    QString formatPostamble() const override;
    bool containsDiagram(const QString &comment) const override;
    virtual QString commentText(const QString &comment) const;

private:
    QString commentBlock(const QString &text) const;

    QString m_cssFilename;
    DiagramCreator *m_creator;
    int m_gameCount = 0;
    MoveFormatterWrapper m_formatter;
    // The hooks are const where the walk wants them so; the element stack and the
    // diagrams are the writer's running state.
    mutable QStringList m_elements;
    mutable QList<QImage> m_diagrams;
};
