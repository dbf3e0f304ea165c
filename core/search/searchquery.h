// The key=value query of the position, material and pawn searches, as the position-search
// dialog writes it: the FEN, the material text, the "fuzzy" pawn squares (pawns that may
// or may not stand there), the bishop-colour condition and the ignore-colours switch.
// Other keys are carried along untouched; a setter given an empty or false value removes
// its key, so the text holds only what was set.
#pragma once

#include <textconfiguration.h>

#include <QList>
#include <QString>

class GameSignature;

class SearchQuery : public TextConfiguration
{
public:
    // The bishop-colour condition of a material search.
    enum BishopModifier : int {
        AnyBishops = 0,
        BishopsAsInPosition = 1, // the default: the key is absent
        OppositeBishops = 2,
        SameBishops = 3,
    };

    // Tolerance words of the pawn tests: every pawn counts, or some are fuzzy.
    static constexpr int ExactPawns = 0x1FFF;
    static constexpr int FuzzyPawns = 0x2F01;

    SearchQuery() = default;
    explicit SearchQuery(const QString &text);

    QString fen() const;
    void setFen(const QString &fen);
    QString material() const;
    void setMaterial(const QString &material);
    QList<quint8> fuzzyPawns() const;
    void setFuzzyPawns(const QList<quint8> &squares);
    BishopModifier bishops() const;
    void setBishops(BishopModifier modifier);
    bool ignoreColor() const;
    void setIgnoreColor(bool ignore);

    // Squares as "e4,d5"; items that are not two characters long are skipped.
    QList<quint8> squaresFromString(const QString &text) const;
    QString squaresToString(const QList<quint8> &squares) const;

    // The pawn part of a search pattern from the FEN, fuzzy squares left out; returns the
    // tolerance word of the pawn tests.
    void enumeratePawns(GameSignature &signature, int &tolerance) const;

private:
    void setText(const QString &key, const QString &value);
};
