// The statistics of one player of a database, as the player dialog shows them: results
// by colour and by opening, the rating history by FIDE rating-list period, the range of
// ratings and of dates. Given "[Database]" the same figures for the whole database.
// Each row of results carries the header-search query that selects its games.
#pragma once

#include <database.h>
#include <partialdate.h>
#include <results.h>

#include <QDate>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

struct PlayerResult
{
    QString description;
    // Told from the player's side: WhiteWins counts his wins, BlackWins his losses.
    Results results;
    QString query;
    QString ecoRange;
    // The player's colour in these games; none for rows over both colours or all games.
    Color color = NoColor;
};

class PlayerResults : public QList<PlayerResult>
{
public:
    using QList<PlayerResult>::QList;
    // The first row with that description; an empty row when none.
    PlayerResult find(const QString &description) const;
};

class PlayerInfo : public QObject
{
    Q_OBJECT

public:
    enum Mode { PlayerMode = 0, DatabaseMode = 1 };

    struct RatingEntry
    {
        QDate date;
        int rating = 0;
    };

    explicit PlayerInfo(Database *database, QObject *parent = nullptr);
    PlayerInfo(Database *database, const QString &name, QObject *parent = nullptr);

    void setName(const QString &name) { m_name = name; }
    QString name() const { return m_name; }
    Database *database() const { return m_database; }
    void reset();
    Mode currentMode() const;
    void update();

    PlayerResults results() const { return m_results; }
    PlayerResults openings(Color color) const;
    int games() const;
    bool hasRatings() const { return m_ratings.size() >= 2; }
    QList<RatingEntry> ratings() const;
    QPair<int, int> ratingRange() const { return {m_lowest, m_highest}; }
    QString formattedRating() const;
    QString dateRange() const;
    // The first day of the FIDE rating-list period that holds the date.
    static QDate fideList(const QDate &date);
    static PlayerResult playerResult(Color color, int index, const Results &results, const QString &query);
    // The condition on a colour ("White", "Black") that finds exactly the name's games.
    static QString nameQuery(const QString &tag, const QString &name);
    // More games first, ties by description.
    static bool moreFrequent(const PlayerResult &a, const PlayerResult &b);

signals:
    void playerUpdated();
    void statisticsUpdated();

private:
    void updatePlayer();
    void updateDatabase();
    void takeDate(const PartialDate &date);
    static void appendOpenings(
        PlayerResults &rows, Color color, const QMap<int, Results> &tallies, const QString &query);

    QString m_name;
    Database *m_database;
    PlayerResults m_results;
    PlayerResults m_whiteOpenings;
    PlayerResults m_blackOpenings;
    int m_lowest = 99999;
    int m_highest = 0;
    bool m_hasRatings = false;
    QMap<QDate, int> m_ratings;
    PartialDate m_firstDate;
    PartialDate m_lastDate;
};
