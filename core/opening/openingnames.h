// Opening names of the two repertoire lists (":data/eco/white.txt" and "black.txt") with their
// ECO code parts: a typed name to its code for the header search, and the names that match a
// typed fragment for tag completion. Names are compared in a form without case, accents and
// punctuation. The table is shared, filled once at the first construction and then only read.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

class OpeningNames
{
public:
    struct Opening
    {
        QString name; // as the file writes it
        QString eco; // a code ("B01") or a range ("C42-C43")
    };

    // Fills the table from the compiled-in lists unless it holds entries.
    OpeningNames();
    // Reads "<root>/eco/white.txt", then "<root>/eco/black.txt" (a name in both keeps Black's
    // code); does nothing when the table holds entries.
    static void initialize(const QString &root);

    // The code part of the name; empty when the table does not know it.
    QString eco(const QString &name) const;
    // The names, as written, whose normal form begins with the fragment's or holds it after a
    // blank, in the order of the normal forms.
    QStringList matchingValues(const QString &text) const;
    // Lower case, accents split off and dropped with every character but ASCII letters, "-" and
    // white space.
    static QString normalizeName(const QString &name);

private:
    static QMap<QString, Opening> &openings();
};
