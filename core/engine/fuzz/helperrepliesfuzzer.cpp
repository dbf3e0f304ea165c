// Fuzz target: arbitrary helper output through the position client's framing (start-up, begin,
// end, cancelled and error lines) to two waiting requests, whose replies reach the parsers;
// arbitrary replies through the reply parsers (merits, best move, result, book moves) in two
// positions, through the book annotator's reading and writing on a game, and each line as a time
// control's text form.
#include "bookannotator.h"
#include "helperrequest.h"
#include "timecontrol.h"
#include "torvexhelper.h"

#include "services.h"

#include "fuzzpositions.h"

#include "board.h"
#include "game.h"

#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

// A client without a process (an empty program never starts) that is fed the lines by hand.
class LineFedHelper : public TorvexHelper
{
public:
    LineFedHelper()
        : TorvexHelper(nullptr, PositionRequests, QString())
    { }
    using TorvexHelper::processMessage;
};

} // namespace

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

    // Requests 1 and 2 wait (queued until the ready line); each reply goes to its parser.
    auto *helper = new LineFedHelper;
    Services::add(static_cast<TorvexHelper *>(helper));
    HelperRequest merits;
    HelperRequest book;
    QObject::connect(&merits, &HelperRequest::received,
        [&](const QList<QString> &reply) { HelperResponse::merits(reply, start).hasKillerMove(); });
    QObject::connect(&book, &HelperRequest::received,
        [&](const QList<QString> &reply) { HelperResponse::bookMoves(reply, blackToMove); });
    merits.query(HelperRequest::MoveMerits, start);
    book.query(HelperRequest::BookMoves, blackToMove);
    for (const QString &line : lines)
        helper->processMessage(line.trimmed());
    merits.reset();
    book.reset();
    Services::add(static_cast<TorvexHelper *>(nullptr));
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
            (void)(timeControl.addedTimeMs(move) + timeControl.engineTimeString(move).size());
        TimeControl(timeControl.toString());
    }
    return 0;
}
