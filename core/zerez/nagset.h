// The numeric annotation glyphs of one move, with the NAG table of symbols and
// descriptions and the keyboard entry of NAG shortcuts.
#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QVarLengthArray>

// Names only some of the codes. The fixed underlying type int makes casts such as Nag(22) well
// defined although no enumerator has that value.
enum Nag : int {
    NullNag = 0,
    GoodMove = 1,
    PoorMove = 2,
    VeryGoodMove = 3,
    VeryPoorMove = 4,
    SpeculativeMove = 5,
    QuestionableMove = 6,
    ForcedMove = 7,
    SingularMove = 8,
    WorstMove = 9,
    DrawishPosition = 10,
    UnclearPosition = 13,
    WhiteHasASlightAdvantage = 14,
    BlackHasASlightAdvantage = 15,
    WhiteHasAModerateAdvantage = 16,
    BlackHasAModerateAdvantage = 17,
    WhiteHasADecisiveAdvantage = 18,
    BlackHasADecisiveAdvantage = 19,
    WhiteHasACrushingAdvantage = 20,
    BlackHasACrushingAdvantage = 21,
    WhiteHasInsufficientCompensation = 42,
    BlackHasModerateCounterplay = 47,
    Novelty = 146,
    // Highest code that addNag accepts and fromString searches; a table entry above it could be
    // displayed but not added to a set.
    LastNag = 154,
    // One slot for each value of an unsigned char, and the upper bound for table lookups.
    NagTableSize = 256,
};

// Holds codes from 1 to LastNag without duplicates, in order of entry. addNag is the only way in,
// so these rules rest on it alone.
class NagSet
{
public:
    enum Format { Plain = 0, Html = 1 };

    class NagInfo
    {
    public:
        explicit NagInfo(const char *description = nullptr);
        NagInfo(const QString &symbol, const char *description);
        QString symbol() const;
        QString description() const;
        bool hasSymbol() const { return !m_symbol.isEmpty(); }
        QString toHtml() const;

    private:
        QString m_symbol;
        // Not owned; it holds the untranslated source text.
        const char *m_description = nullptr;
    };

    NagSet() = default;
    // Not explicit, so a plain Nag converts wherever a NagSet is expected.
    NagSet(Nag nag);

    void addNag(Nag nag);
    void removeNag(Nag nag);
    // Both ends are included.
    void removeNagRange(Nag first, Nag last);
    int nagCount() const { return int(m_list.size()); }
    bool isEmpty() const { return m_list.isEmpty(); }
    Nag nag(int index) const;
    bool contains(Nag nag) const { return m_list.contains(nag); }
    QString toString(Format format) const;
    QString toPgn() const;
    QString toHtml(Nag nag) const;
    // Order counts: 1 then 14 differs from 14 then 1, although both print alike.
    bool operator==(const NagSet &other) const { return m_list == other.m_list; }

    static QString nagToString(Nag nag);
    static QString nagToString(unsigned char nag);
    static QString explanation(Nag nag);
    static Nag fromString(const QString &text);

    static Nag appendKeyboardEntry(const QString &text);
    static Nag fromKeyboardEntry();
    static void clearKeyboardEntry();
    static int prefixCount(const QString &text);

    static QList<NagInfo> defaultNags();
    static QMap<QString, Nag> defaultShortcuts();

private:
    static const QList<NagInfo> &nagInfo();
    static const QMap<QString, Nag> &shortcuts();

    // A move or position has a few NAGs at most: kept inline, so that a reader adding one
    // allocates nothing.
    QVarLengthArray<Nag, 4> m_list;
    static QString m_keyboardEntry;
};
