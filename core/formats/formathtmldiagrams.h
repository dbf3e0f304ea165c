// HTML writers with board diagrams: wherever a comment asks for a diagram or shows
// coloured squares and arrows, and for games from a set-up position, a diagram is
// painted and kept. FormatHtmlExport shapes the exported web page (images in a
// "diagrams" folder beside it), FormatPrint the printed document.
#pragma once
#include "formathtml.h"

#include <QImage>
#include <QList>

class DiagramCreator;
class GameSource;
class QDir;

class FormatHtmlDiagrams : public FormatHtml
{
    Q_OBJECT

public:
    explicit FormatHtmlDiagrams(QObject *parent = nullptr);

    DiagramCreator *diagramCreator() const { return m_creator; }
    QList<QImage> diagrams() const { return m_diagrams; }
    QString eco() const { return m_openingName; }

    // The print font's rules; the rules of a given family and size stay the writer's.
    QString fontStyle() const override;
    using FormatHtml::fontStyle;

    void createDiagram(const QString &fen, const QString &comment) const;
    QString formatDiagram(const QString &fen, const QString &comment) const;
    virtual QString diagramImage(const QString &fen, const QString &comment) const;

protected:
    void initializeGame(Game *game) override;
    bool containsDiagram(const QString &comment) const override;
    QString formatHeader(const TagList &tags) const override;
    QString formatComment(
        const QString &comment, unsigned short node, int depth, const QString &fen) override;
    QString formatPrecomment(
        const QString &comment, unsigned short node, int depth, const QString &fen) override;
    QString formatResult(const QString &result) const override;

    // The tag list with every value escaped for HTML.
    static TagList escapedTags(const TagList &tags);

private:
    QString withDiagram(const QString &comment, unsigned short node, int depth, const QString &fen, bool pre);

    QString m_openingName;
    DiagramCreator *m_creator;
    mutable QList<QImage> m_diagrams;
};

class FormatHtmlExport : public FormatHtmlDiagrams
{
    Q_OBJECT

public:
    explicit FormatHtmlExport(QObject *parent = nullptr);

    // Image names carry this prefix, so that pages exported into one folder keep their
    // own images. Set before writing; the export sets it from the page's name.
    void setImagePrefix(const QString &prefix) { m_prefix = prefix; }
    static QString prefixFor(const QString &fileName);

    QString diagramImage(const QString &fen, const QString &comment) const override;
    // Writes the images into the sub-folder "diagrams"; false with errorString when a
    // folder or image cannot be written.
    bool saveDiagrams(const QDir &folder);
    // The whole export: the page is written to a temporary file that replaces the
    // target only when the page and all its images were written.
    bool exportGames(const GameSource &games, const QString &fileName, const QString &description);

protected:
    QString formatHeader(const TagList &tags) const override;
    QString formatVariationEnd(int depth) const override;

private:
    QString imageName(int id) const;

    QString m_prefix;
};

class FormatPrint : public FormatHtmlDiagrams
{
    Q_OBJECT

public:
    FormatPrint();

    void setGrayScale(bool on) { m_grayScale = on; }
    QString color(Color role) const override;

private:
    bool m_grayScale = false;
};
