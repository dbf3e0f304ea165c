#include "storedgame.h"

#include "nativeencoder.h"

#include <game.h>
#include <partialdate.h>

StoredGame StoredGame::from(const Game &game)
{
    StoredGame stored;
    stored.white = game.tag(TagWhite);
    stored.black = game.tag(TagBlack);
    stored.event = game.tag(TagEvent);
    stored.site = game.tag(TagSite);
    stored.round = game.tag(TagRound);
    stored.eco = game.tag(TagECO);
    stored.fen = game.hasNonstandardPosition() ? QVariant(game.startingPosition().toFen())
                                               : QVariant(QMetaType::fromType<QString>());
    stored.result = int(game.result());
    stored.date = PartialDate(game.tag(TagDate)).toInt();
    stored.eventDate = PartialDate(game.tag(TagEventDate)).toInt();
    stored.whiteElo = rating(game.tag(TagWhiteElo));
    stored.blackElo = rating(game.tag(TagBlackElo));
    stored.length = game.plyCount();
    const NativeEncoder encoder(game);
    stored.mainline = encoder.mainline();
    stored.annotations = encoder.annotations();
    stored.signature = game.signature();
    stored.deleted = game.isDeleted();
    return stored;
}

int StoredGame::rating(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}
