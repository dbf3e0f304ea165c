// A game or event date whose year, month or day may be unknown, with the
// PGN text form ("????.??.??") and the packed integer form the database stores.
#pragma once

#include <QDate>
#include <QString>

// Holds year, month and day as small integers, 0 meaning unknown, so a default object is a wholly
// unknown date. Text, QDate and packed integers are converted to and from these fields, and the
// ordering operators share one compare. Set the year and month before the day, which is clamped
// against them.
class PartialDate
{
public:
    PartialDate() = default;
    PartialDate(int year, int month, int day);
    explicit PartialDate(const QString &text);
    explicit PartialDate(QDate date);

    int year() const { return m_year; }
    int month() const { return m_month; }
    int day() const { return m_day; }
    void setYear(int year);
    void setMonth(int month);
    void setDay(int day);

    // A known year is enough; month and day may still be missing.
    bool isValid() const { return m_year != 0; }
    bool isFull() const { return m_year > 0 && m_month > 0 && m_day > 0; }
    bool isGameDate() const;

    void fromString(const QString &text);
    QString toString() const;
    // The flags add up: 1 year, 2 month, 4 day, so 7 asks for the full date.
    QString toShortString(int flags) const;
    static QString numberToString(int n, QChar fill);

    int toInt() const;
    static PartialDate fromInt(int value);

    // Checks only the shape, not whether the month and day exist.
    static bool hasCorrectFormat(const QString &text);
    static QString formatString(const QString &text);

    QDate date() const;
    PartialDate firstDate() const;
    PartialDate lastDate() const;
    QString range(PartialDate other) const;

    bool operator==(const PartialDate &other) const = default;
    bool operator<(const PartialDate &other) const { return compare(other) < 0; }
    bool operator>(const PartialDate &other) const { return compare(other) > 0; }
    bool operator<=(const PartialDate &other) const { return compare(other) <= 0; }
    bool operator>=(const PartialDate &other) const { return compare(other) >= 0; }

private:
    int compare(const PartialDate &other) const;
    static bool hasPossibleFields(const QString &text);
    static int clampMonth(int month);
    static int clampDay(int year, int month, int day);

    qint16 m_year = 0;
    qint8 m_month = 0;
    qint8 m_day = 0;
};
