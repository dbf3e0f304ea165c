// The compiled-in lists of ECO ranges with their names: the openings of a White repertoire, of
// a Black repertoire, and those offered for a game against an engine, with their moves. Each
// shared list is read once, at its first use (from any thread), and kept until the end.
#pragma once

#include "ecodata.h"
#include "pieces.h"

#include <QList>
#include <QString>
#include <QStringList>

class EcoRange
{
public:
    static const EcoRange &whiteOpenings();
    static const EcoRange &blackOpenings();
    static const EcoRange &playableOpenings();
    // White's list for White, Black's for any other value.
    static const EcoRange &openings(Color color);
    // The folder the lists are read from ("eco/white.txt" and so on below it) at their first
    // use; ":data", the compiled-in resources, unless replaced before.
    static void setPath(const QString &root);
    static QString path();

    // One entry per non-empty line.
    void readEco(const QString &path);
    // One entry per non-empty line, with the line that follows it as its moves.
    void readEcoMoves(const QString &path);

    // The entry that holds the code, -1 when none (the list is sorted and free of overlaps).
    int indexOf(const QString &code) const;
    int size() const { return int(m_entries.size()); }
    const EcoData &at(int i) const { return m_entries.at(i); }
    // Empty texts for an index outside the list.
    QString range(int i) const { return entry(i).range(); }
    QString name(int i) const { return entry(i).name(); }
    QString moves(int i) const { return entry(i).moves(); }
    QString description(int i) const { return entry(i).description(); }
    // "name (range)", also for an index outside the list.
    QString fullName(int i) const;
    QStringList descriptions() const;

private:
    void read(const QString &path, bool withMoves);
    const EcoData &entry(int i) const;

    QList<EcoData> m_entries;
};
