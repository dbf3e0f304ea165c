// The header data of a set of games as a comma-separated list for spreadsheets, one
// line per game. Fields follow RFC 4180, and a text field that a spreadsheet would take
// for a formula is defused with a leading "'".
#pragma once
#include <QObject>
#include <QString>

class GameSource;

class CsvExport : public QObject
{
    Q_OBJECT

public:
    explicit CsvExport(QObject *parent = nullptr);

    // Writes through a temporary file that replaces the target only when complete.
    bool saveFilter(const GameSource &games, const QString &fileName);
    QString quote(const QString &text) const;
    QString quote(int number) const;
    QString errorString() const { return m_errorString; }

private:
    QChar m_separator;
    QString m_errorString;
};
