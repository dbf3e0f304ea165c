// Fuzz target: arbitrary helper replies through the reply parsers (merits, best move, result, book
// moves) in two positions, through the book annotator's reading and writing on a game, and each
// line as a time control's text form.
#include "bookannotator.h"
#include "helperrequest.h"
#include "timecontrol.h"

#include "fuzzpositions.h"

#include "board.h"
#include "game.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Board &start = fuzzStartPosition();
    const Board &blackToMove = fuzzBlackToMove();
    static const Game played = [] {
        Game game;
        for (const char *move : {"e4", "c5", "Nf3", "d6", "d4", "cxd4", "Nxd4", "Nf6", "Nc3", "a6"})
            game.addMove(QString::fromLatin1(move));
        return game;
    }();

    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QList<QString> lines = text.split(QLatin1Char('\n'));
    for (const Board &board : {start, blackToMove}) {
        HelperResponse::merits(lines, board).hasKillerMove();
        HelperResponse::bestMove(lines, board);
        HelperResponse::bookMoves(lines, board);
    }
    HelperResponse::result(lines);

    BookAnnotator annotator;
    Game game = played;
    annotator.parse(game, lines, size > 0 ? data[0] * 100 : 0);
    for (game.goToEnd();; game.backward(1)) {
        annotator.annotate(game);
        if (game.atStart())
            break;
    }

    for (const QString &line : lines) {
        const TimeControl timeControl(line);
        timeControl.toString();
        timeControl.description();
        for (int move : {0, 1, 40, 41, -7})
            (void)(timeControl.addedTime(move) + timeControl.engineTimeString(move).size());
        TimeControl(timeControl.toString());
    }
    return 0;
}
