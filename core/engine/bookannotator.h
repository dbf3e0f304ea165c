// The helper's opening-book verdict on every move of a game (the reply to a GameAnnotation
// request, one line per move: "<move><symbol> games=<n> try <move><symbol> ..."), kept per game
// node: how many leading moves are reliable book moves (their positions need no engine), and the
// verdict written into the game as the move's NAG and the book's alternatives as variations.
#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

class Game;

class BookAnnotator : public QObject
{
    Q_OBJECT

public:
    struct Info
    {
        // The book's verdict as a NAG (0 a plain book move); missingNag when there is no entry.
        int nag = missingNag;
        int games = 0;
        // Alternatives separated by blanks: four coordinate characters and an optional NAG symbol.
        QString suggestions;

        bool isValid() const { return nag != missingNag; }
        bool isGood() const;
        // Good, and backed by more games than the effort of an engine search would be worth.
        bool isReliable(int effort) const;
    };
    static constexpr int missingNag = 155;

    explicit BookAnnotator(QObject *parent = nullptr);

    // Reads a reply; the number of leading moves that are reliable book moves at that effort
    // (milliseconds per position, or depth cubed).
    int parse(const Game &game, const QList<QString> &lines, int effort);
    // The entry of the node (the position before the move it describes).
    Info info(unsigned short node) const;
    // Writes the verdict of the game's current node.
    void annotate(Game &game) const;

private:
    QMap<unsigned short, Info> m_infos;
};
