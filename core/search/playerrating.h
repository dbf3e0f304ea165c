// The user's own rating in rated games against engines, kept per player name in the
// settings store (group "Ratings", one "avg+wins-losses=draws+rating" text per name):
// a provisional performance rating over the first 20 games, then Elo updates with a K
// factor by rating band.
#pragma once

#include <board.h>
#include <pieces.h>

#include <QList>
#include <QString>

class PlayerRating
{
public:
    static constexpr int StartRating = 1600;
    static constexpr int ProvisionalGames = 20;

    explicit PlayerRating(const QString &name = QString());
    void clear();

    QString name() const { return m_name; }
    int rating() const { return m_rating; }
    int wins() const { return m_wins; }
    int draws() const { return m_draws; }
    int losses() const { return m_losses; }
    int games() const { return m_wins + m_draws + m_losses; }
    // The score in whole percent: (1000 wins + 500 draws + 5) / (10 games), truncated.
    int percentage() const { return percentage(m_wins, m_draws, m_losses); }
    static int percentage(int wins, int draws, int losses);
    // Rates one game played with that colour against an opponent of that rating.
    void addResult(Result result, Color color, int opponentRating);
    int updatedOpponentRating(int opponentRating, int games) const;
    int factorK() const;
    // "+3-1=2"; empty without games.
    QString results() const;

    QString toString() const;
    void fromString(const QString &text);

private:
    QString m_name;
    int m_wins = 0;
    int m_draws = 0;
    int m_losses = 0;
    int m_average = StartRating;
    int m_rating = StartRating;
};

class PlayerRatingList : public QList<PlayerRating>
{
public:
    // Every record stored directly in the group "Ratings".
    void restore();
    // Replaces the stored group with this list.
    void save() const;
    static PlayerRating restore(const QString &name);
    static void save(const PlayerRating &rating);
    static bool isRated(const QString &name);
    // "Ratings/%1" with the name's key in the group.
    static QString key(const QString &name);
    // The key of a name in the group: the name itself, or for a name that the store
    // would split into groups ("/", "\") an escaped form read back as the same name.
    static QString nameKey(const QString &name);
    static QString nameOfKey(const QString &key);
};
