#include "csvexport.h"

#include "gamesource.h"

#include <partialdate.h>
#include <pgnstandard.h>

#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

#include <functional>
#include <memory>

CsvExport::CsvExport(QObject *parent)
    : QObject(parent)
    , m_separator(QLatin1Char(','))
{ }

QString CsvExport::quote(const QString &text) const
{
    QString field = text;
    if (!field.isEmpty()) {
        const QChar first = field.front();
        if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-')
            || first == QLatin1Char('@'))
            field.prepend(QLatin1Char('\''));
    }
    if (field.contains(m_separator) || field.contains(QLatin1Char('"')) || field.contains(QLatin1Char('\n'))
        || field.contains(QLatin1Char('\r'))) {
        field.replace(QLatin1Char('"'), QLatin1String("\"\""));
        field = QLatin1Char('"') + field + QLatin1Char('"');
    }
    return field;
}

QString CsvExport::quote(int number) const
{
    return number == 0 ? QString() : QString::number(number);
}

bool CsvExport::saveFilter(const GameSource &games, const QString &fileName)
{
    m_errorString.clear();
    const QString blocked = games.readBlockReason();
    if (!blocked.isEmpty()) {
        m_errorString = blocked;
        return false;
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        m_errorString = tr("Cannot write %1: %2").arg(QFileInfo(fileName).fileName(), file.errorString());
        return false;
    }
    QTextStream stream(&file);
    const QStringList titles = {tr("Nr"), tr("White"), tr("White Elo"), tr("Black"), tr("Black Elo"),
        tr("Event"), tr("Site"), tr("Round"), tr("Date"), tr("Result"), tr("ECO"), tr("Length")};
    stream << titles.join(m_separator) << '\n';
    // One pass over the rows, headers only: a database gives them without decoding moves.
    const std::unique_ptr<GameSource::Reader> rows = games.reader();
    Game game;
    std::function<void(Game *)> moves;
    for (int row = 0; rows->next(&game, &moves); ++row) {
        const TagList &tags = game.tags();
        // A header alone carries its length as the ply count; a whole game counts its moves.
        const int plies = moves ? tags.value(TagPlyCount).toInt() : game.plyCount();
        const QStringList fields = {
            quote(games.number(row)),
            quote(tags.value(TagWhite)),
            quote(tags.value(TagWhiteElo).toInt()),
            quote(tags.value(TagBlack)),
            quote(tags.value(TagBlackElo).toInt()),
            quote(tags.value(TagEvent)),
            quote(tags.value(TagSite)),
            quote(tags.value(TagRound)),
            PartialDate(tags.value(TagDate)).toShortString(7),
            PgnStandard::resultToString(game.result()),
            quote(tags.value(TagECO)),
            quote((plies + 1) / 2),
        };
        stream << fields.join(m_separator) << '\n';
    }
    stream.flush();
    if (stream.status() != QTextStream::Ok || !file.commit()) {
        m_errorString = tr("Cannot write %1: %2").arg(QFileInfo(fileName).fileName(), file.errorString());
        return false;
    }
    return true;
}
