// The searches for what a game carries besides its moves: a NAG, a comment text or
// pattern, extra-tag values, variations. Their pre-test is an attribute of the game's
// signature; games that pass are read only as far as their annotation record, which is
// scanned without building the game.
#pragma once

#include "indexbasedsearch.h"

#include <nagset.h>

#include <QList>
#include <QRegularExpression>

// The cost of a search that reads the games carrying an attribute, by their share p.
int annotationCost(int percentage, int readCost = 10000);

class NagSearch : public IndexBasedSearch
{
    Q_OBJECT

public:
    explicit NagSearch(QObject *parent = nullptr);

    // "$n" or a NAG symbol.
    void setQuery(const QString &text) override;
    int cost(const GameSet &set) const override;
    int columns() const override;
    quint8 checkSignature(const GameSignature &signature) const override;
    quint64 requiredAttributes() const override { return GameSignature::Nags; }
    quint16 checkGame(const DatabaseQuery &query) override;
    FilterDescription description() const override;

private:
    Nag m_nag = Nag(0);
};

class CommentSearch : public IndexBasedSearch
{
    Q_OBJECT

public:
    enum Mode { AnyComment = 0, PlainText = 1, Pattern = 2 };

    explicit CommentSearch(QObject *parent = nullptr);

    // Plain text unless the text looks like a regular expression.
    void setQuery(const QString &text) override;
    int cost(const GameSet &set) const override;
    int columns() const override;
    quint8 checkSignature(const GameSignature &signature) const override;
    quint64 requiredAttributes() const override { return GameSignature::Comments; }
    quint16 checkGame(const DatabaseQuery &query) override;
    FilterDescription description() const override;
    Mode mode() const { return m_mode; }

private:
    Mode m_mode = AnyComment;
    QString m_text;
    QRegularExpression m_pattern;
};

class ExtraTagSearch : public IndexBasedSearch
{
    Q_OBJECT

public:
    struct TagValue
    {
        qint32 code = 0; // the standard tag's code, 0 for another name
        QString name;
        QString value; // sought in the tag's value
        // From "name:value"; false when the name is empty.
        bool fromString(const QString &item);
    };

    explicit ExtraTagSearch(QObject *parent = nullptr);

    // Items "name:value" separated by spaces; a piece without ":" continues the value
    // of the item before it.
    void setQuery(const QString &text) override;
    int cost(const GameSet &set) const override;
    int columns() const override;
    quint8 checkSignature(const GameSignature &signature) const override;
    quint64 requiredAttributes() const override { return GameSignature::ExtraTags; }
    quint16 checkGame(const DatabaseQuery &query) override;
    FilterDescription description() const override;
    QList<TagValue> tags() const { return m_tags; }

private:
    QList<TagValue> m_tags;
};

class VariationSearch : public IndexBasedSearch
{
    Q_OBJECT

public:
    explicit VariationSearch(QObject *parent = nullptr);

    void setQuery(const QString &) override { }
    int cost(const GameSet &) const override { return 10; }
    quint8 checkSignature(const GameSignature &signature) const override;
    quint64 requiredAttributes() const override { return GameSignature::Variations; }
    quint16 checkGame(const DatabaseQuery &) override { return 0; }
    FilterDescription description() const override;
};
