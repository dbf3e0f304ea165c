// The one-line search of a database tab: free text split into words, each word turned into
// the most suitable search part (position, material, pawns, NAG, comment, variations, an
// extra-tag condition or a header word), the parts run cheapest first, each within the
// result of the one before. A leading "AND " searches within the current filter, "OR "
// adds what it finds to it.
#pragma once

#include "search.h"

#include <QList>

#include <memory>
#include <vector>

class QuickSearch : public Search
{
    Q_OBJECT

public:
    explicit QuickSearch(QObject *parent = nullptr);

    void setQuery(const QString &text) override;
    quint8 mode() const { return m_mode; }
    int cost(const GameSet &) const override { return 1000; }
    GameSet search(const GameSet &set) override;

    // The parts for the stored query, in the order they run.
    std::vector<std::unique_ptr<Search>> createSearch(const QString &text, const GameSet &set) const;
    // A part for a word "kind:query"; null for any other word.
    static std::unique_ptr<Search> createSearchPart(const QString &word);
    static bool isExtraTag(const QString &name);
    static std::unique_ptr<Search> createHeaderSearchPart(const QList<QString> &words);
    static std::unique_ptr<Search> createExtraTagSearchPart(const QList<QString> &words);

private:
    QString m_query;
    quint8 m_mode = WholeDatabase;
};
