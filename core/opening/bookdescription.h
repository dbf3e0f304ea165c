// What the book views show about a book: name, kind, file, date and counts.
#pragma once

#include <QCoreApplication>
#include <QDate>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <utility>

// A plain value that is filled through setters and may be partly unknown: empty texts, zero counts
// and an invalid date stand for what was not found out.
class BookDescription
{
    Q_DECLARE_TR_FUNCTIONS(BookDescription)

public:
    BookDescription();
    explicit BookDescription(const QString &name);

    QString id() const { return m_id; }
    void setId(const QString &id) { m_id = id; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    QString type() const { return m_type; }
    void setType(const QString &type) { m_type = type; }
    QString location() const { return m_location; }
    void setLocation(const QString &location) { m_location = location; }
    QDate lastModified() const { return m_lastModified; }
    void setLastModified(const QDate &date) { m_lastModified = date; }
    QString version() const { return m_version; }
    void setVersion(const QString &version) { m_version = version; }
    qint32 games() const { return m_games; }
    void setGames(qint32 games) { m_games = games; }
    qint32 positions() const { return m_positions; }
    void setPositions(qint32 positions) { m_positions = positions; }
    qint32 variations() const { return m_variations; }
    void setVariations(qint32 variations) { m_variations = variations; }

    // Only the name decides. A description with an id, counts and a file but no name is still
    // invalid.
    bool isValid() const { return !m_name.isEmpty(); }
    // Labelled values for display, only those that are known.
    QList<std::pair<QString, QVariant>> properties() const;

private:
    // The one-argument constructor copies the name into it, but setName() and setId() each change
    // one alone, so the two may differ.
    QString m_id;
    QString m_name;
    QString m_type;
    QString m_location;
    QDate m_lastModified;
    QString m_version;
    // Zero means unknown: properties() lists a count only when it is above zero.
    qint32 m_games = 0;
    qint32 m_positions = 0;
    qint32 m_variations = 0;
};

// Lets a description be carried in a QVariant.
Q_DECLARE_METATYPE(BookDescription)
