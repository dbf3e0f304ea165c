#include "pgnimport.h"

#include "formatslog.h"
#include "gamesink.h"

#include <board.h>
#include <configuration.h>
#include <ecoclassification.h>
#include <partialdate.h>
#include <pgnstandard.h>
#include <services.h>
#include <taglist.h>

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStringDecoder>

#include <limits>

namespace {

using S = PgnTokenizer::Symbol;

QMutex classifierMutex;
PgnImport::EcoClassifier ecoClassifier = PgnImport::defaultEcoClassifier();

// The application loads the compiled-in classification at start-up; programs that did not
// get it loaded on first use.
bool loadCompiledInClassification()
{
    static const bool loaded
        = Game::isEcoLoaded() || Game::loadEcoFile(QLatin1String(EcoClassification::ResourcePath));
    return loaded;
}

// The default classifier has a type of its own, so that the reader can tell it from others:
// it follows the compiled-in classification while it reads the main line instead of
// replaying the game afterwards.
struct CompiledInClassifier
{
    QString operator()(const Game &game) const
    {
        return loadCompiledInClassification() ? game.eco() : QString();
    }
};

bool classifiesWhileReading()
{
    QMutexLocker lock(&classifierMutex);
    return ecoClassifier.target<CompiledInClassifier>() && loadCompiledInClassification();
}

QString classify(const Game &game)
{
    QMutexLocker lock(&classifierMutex);
    return ecoClassifier ? ecoClassifier(game) : QString();
}

// The fixed header slot of a tag name as the reader holds it, or TagUnnamed for a name of
// no slot; spares a text and a map lookup for the tags almost every game has.
Tag fixedTag(QByteArrayView name)
{
    static const QList<QByteArray> names = [] {
        QList<QByteArray> bytes;
        for (const QString &tagName : PgnStandard::tagNames())
            bytes.append(tagName.toLatin1());
        return bytes;
    }();
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (QByteArrayView(names.at(i)) == name)
            return Tag(i);
    }
    return TagUnnamed;
}

// An Elo written as QString::number writes it (no sign, space or leading zero) and within
// the stored range keeps its text; every other one goes through the number.
bool isStoredEloText(const QString &value)
{
    if (value.isEmpty() || value.size() > 4 || value.at(0) == u'0')
        return false;
    int elo = 0;
    for (const QChar c : value) {
        if (c < u'0' || c > u'9')
            return false;
        elo = elo * 10 + (c.unicode() - u'0');
    }
    return elo <= 4095;
}

// A value left open takes the rest of its line, where the "]" that closes the pair (and
// blanks around it) stands: those are no part of the value.
void dropClosingBracket(SymbolBytes &value)
{
    qsizetype end = value.size();
    while (end > 0 && PgnTokenizer::isSpace(value.at(end - 1)))
        --end;
    if (end > 0 && value.at(end - 1) == ']') {
        --end;
        while (end > 0 && PgnTokenizer::isSpace(value.at(end - 1)))
            --end;
        value.chop(value.size() - end);
    }
}

// A NAG's number from the digits the tokenizer gives for it (it takes no other byte),
// without the locale machinery of toInt(); a number past int is 0, as toInt() makes it.
int nagNumber(QByteArrayView digits)
{
    qint64 value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int>::max())
            return 0;
    }
    return int(value);
}

} // namespace

PgnImport::PgnImport(QObject *parent)
    : AbstractImport(parent)
{
    if (Services::isActive())
        m_overwriteEco = Services::configuration()->boolValue(Configuration::advancedOverwriteEco);
    // Direct: the message is logged with the game and line where the reading thread stands
    // (imports read on a thread of their own), not where it stands when a queue delivers it.
    connect(this, &AbstractImport::error, this, &PgnImport::logError, Qt::DirectConnection);
}

PgnImport::EcoClassifier PgnImport::defaultEcoClassifier()
{
    return CompiledInClassifier();
}

void PgnImport::setEcoClassifier(EcoClassifier classifier)
{
    QMutexLocker lock(&classifierMutex);
    ecoClassifier = std::move(classifier);
}

const QString &PgnImport::lichessGamePrefix()
{
    static const QString prefix = QStringLiteral("https://lichess.org/");
    return prefix;
}

void PgnImport::logError(const QString &message)
{
    if (!m_verbose)
        return;
    FormatsLog::pgnWarning(QStringLiteral("PGN parse error in game %1 (%2:%3): %4")
                               .arg(m_gameNumber)
                               .arg(QFileInfo(filename()).fileName())
                               .arg(m_tokenizer.lines())
                               .arg(message));
}

IOStatus PgnImport::prepare()
{
    m_gameNumber = 0;
    m_gameWaiting = false;
    m_textEndsGame = false;
    m_readsFile = false;
    if (!convertUtf16() || !m_tokenizer.setFile(readPath()))
        return IOStatus::error(IOStatus::CannotOpen, filename());
    m_readsFile = true;
    return IOStatus::ok();
}

bool PgnImport::convertUtf16()
{
    m_utf8Copy.reset();
    QFile file(filename());
    if (!file.open(QIODevice::ReadOnly))
        return true;
    const QByteArray mark = file.peek(2);
    QStringDecoder::Encoding encoding;
    if (mark == QByteArrayView("\xFF\xFE"))
        encoding = QStringDecoder::Utf16LE;
    else if (mark == QByteArrayView("\xFE\xFF"))
        encoding = QStringDecoder::Utf16BE;
    else
        return true;
    file.skip(2);
    auto copy = std::make_unique<QTemporaryFile>(QDir::tempPath() + QStringLiteral("/pgn-utf8-XXXXXX.pgn"));
    if (!copy->open())
        return false;
    // A unit cut between two reads is completed by the decoder, a character of two units here:
    // its first unit waits for the next read.
    QStringDecoder decoder(encoding);
    QString pending;
    while (!file.atEnd()) {
        QString text = pending + decoder.decode(file.read(1 << 20));
        pending.clear();
        if (!text.isEmpty() && text.back().isHighSurrogate()) {
            pending = text.back();
            text.chop(1);
        }
        if (file.error() != QFileDevice::NoError || copy->write(text.toUtf8()) < 0)
            return false;
    }
    if (copy->write(pending.toUtf8()) < 0)
        return false;
    if (!copy->flush())
        return false;
    m_utf8Copy = std::move(copy);
    return true;
}

bool PgnImport::resumeAt(qint64 offset, qint64 line, int gamesBefore, CharsetDecoder::CodePage codePage)
{
    m_gameNumber = gamesBefore;
    m_gameWaiting = false;
    m_textEndsGame = false;
    m_readsFile = m_tokenizer.setFile(readPath(), offset, line, codePage);
    return m_readsFile;
}

bool PgnImport::readChunk(const QByteArray &bytes, const QString &path, qint64 offset,
    CharsetDecoder::CodePage codePage, QList<Game> *games)
{
    m_readsFile = false;
    m_gameNumber = 0;
    m_gameWaiting = false;
    m_textEndsGame = false;
    m_tokenizer.setData(bytes, path, offset, codePage);
    const int errorsBefore = errorCount();
    const qsizetype gamesBefore = games->size();
    m_commentAfterResult = false;
    while (hasNext())
        games->append(next());
    // A comment after the last result may be one that the cut left open.
    const bool clean = errorCount() == errorsBefore && !m_commentAfterResult
        && m_gameNumber == games->size() - gamesBefore;
    if (!clean)
        games->resize(gamesBefore);
    return clean;
}

void PgnImport::setData(const QByteArray &bytes)
{
    m_readsFile = false;
    m_gameNumber = 0;
    m_gameWaiting = false;
    m_textEndsGame = false;
    m_tokenizer.setData(bytes);
}

void PgnImport::loadText(const QString &text)
{
    m_readsFile = false;
    m_gameWaiting = false;
    m_textEndsGame = true;
    m_tokenizer.setText(text);
}

bool PgnImport::hasNext()
{
    if (m_gameWaiting)
        return true;
    while (!m_tokenizer.atEnd()) {
        ++m_gameNumber;
        m_game.clear();
        if (parseGame(&m_game)) {
            m_gameWaiting = true;
            return true;
        }
        skipGame();
    }
    return false;
}

Game PgnImport::next()
{
    if (!hasNext())
        return Game();
    m_gameWaiting = false;
    return m_game;
}

int PgnImport::progress() const
{
    return m_tokenizer.progress();
}

bool PgnImport::parseText(GameSink *sink, const QString &text)
{
    m_readsFile = false;
    m_tokenizer.setText(text);
    m_textEndsGame = false;
    m_gameWaiting = false;
    m_gameNumber = 0;
    while (!m_tokenizer.atEnd()) {
        ++m_gameNumber;
        Game game;
        if (parseGame(&game))
            sink->appendGame(game);
        else
            skipGame();
    }
    return sink->size() > 0;
}

bool PgnImport::parseGame(Game *game, const QString &text)
{
    loadText(text);
    if (!parseGame(game)) {
        game->clearMoves();
        loadText(text);
        parseMoves(game, noNode);
        game->goToStart();
    }
    m_textEndsGame = false;
    return game->plyCount() > 0 || game->hasNonstandardPosition() || game->tags().tags().size() > 1;
}

bool PgnImport::appendMoves(Game *game, const QString &text)
{
    loadText(text);
    game->goToEnd();
    const bool parsed = parseMoves(game, noNode);
    m_textEndsGame = false;
    return parsed;
}

void PgnImport::consume()
{
    // Swapped rather than shared, so neither side allocates for every symbol.
    m_tokenizer.swapContent(m_lastContent);
    m_tokenizer.readSymbol();
}

void PgnImport::skipTag()
{
    skipTag(m_tokenizer.lineNumber());
}

// A broken tag pair ends at its "]" or at the end of its line, whichever comes first: what
// the next line holds (a tag, moves, the next game) is read as such.
void PgnImport::skipTag(qint64 line)
{
    while (!m_tokenizer.atEnd() && m_tokenizer.symbol() != S::TagEnd && m_tokenizer.symbol() != S::TagStart
        && m_tokenizer.lineNumber() == line)
        m_tokenizer.readSymbol();
    // A value left open took the rest of the line, where it began.
    if ((m_tokenizer.symbol() == S::TagEnd && m_tokenizer.lineNumber() == line)
        || (m_tokenizer.symbol() == S::TagValue && m_tokenizer.isValueOpen()))
        m_tokenizer.readSymbol();
}

void PgnImport::skipGame()
{
    while (!m_tokenizer.atEnd() && m_tokenizer.symbol() != S::TagStart)
        m_tokenizer.readSymbol();
}

bool PgnImport::skipVariation()
{
    int depth = 1;
    while (!m_tokenizer.atEnd()) {
        const S symbol = m_tokenizer.symbol();
        m_tokenizer.readSymbol();
        if (symbol == S::VariationStart)
            ++depth;
        else if (symbol == S::VariationEnd)
            --depth;
        else if (symbol == S::ResultText || symbol == S::TagName)
            break;
        if (depth == 0)
            break;
    }
    return depth == 0;
}

Result PgnImport::parseResult() const
{
    const QByteArrayView result = m_lastContent.view();
    if (result == QByteArrayView("1-0"))
        return WhiteWins;
    if (result == QByteArrayView("0-1"))
        return BlackWins;
    if (result.startsWith("1/2"))
        return Draw;
    return ResultUnknown;
}

bool PgnImport::parseGame(Game *game)
{
    TagList tags;
    // A game may have no tag pairs: move text where a game begins is a game of its own. A
    // null move begins none: "--" where a game would begin is text between games.
    const bool tagless = beginsMoveText(m_tokenizer.symbol())
        && !(m_tokenizer.symbol() == S::MoveText && m_tokenizer.content() == QByteArrayView("--"));
    if (!tagless && !parseHeader(&tags))
        return false;
    game->setTags(tags);
    game->setResult(PgnStandard::stringToResult(tags.value(TagResult)));

    const QString fen = tags.value(TagFEN);
    if (!fen.isEmpty()) {
        // A game that names no variant is a standard one: its letters K, Q, k and q keep their
        // standard meaning, and one whose king or rook has left its square names no right.
        const QString variant = tags.value(QStringLiteral("Variant"), QString()).trimmed();
        const bool standard = variant.isEmpty() || variant.compare(QLatin1String("Standard"), Qt::CaseInsensitive) == 0;
        Board board;
        if (!board.fromFen(fen, standard ? Board::StandardLetters : Board::AnyLetters)) {
            // The game is kept with its other tags; its move text belongs to no known
            // position. The FEN stays in the note at the start, not as a tag that the
            // game's start does not match.
            game->removeTag(PgnStandard::tagNames().at(TagFEN));
            cutGame(game, QStringLiteral("incorrect FEN '%1'").arg(fen));
            skipGame();
            game->goToStart();
            return true;
        }
        game->setStartingBoard(board);
    }

    const bool whileReading = classifiesWhileReading();
    m_mainlineEco = nullptr;
    if (parseMoves(game, noNode)) {
        if (m_overwriteEco || game->tag(TagECO).isEmpty()) {
            const QString eco = whileReading ? Game::ecoCode(m_mainlineEco) : classify(*game);
            if (!eco.isEmpty())
                game->setTag(TagECO, eco);
        }
    } else if (tagless && game->plyCount() == 0) {
        // Words that are no moves (a text between games): no game, and no header either.
        return false;
    } else {
        skipGame();
    }
    game->goToStart();
    return true;
}

bool PgnImport::parseHeader(TagList *tags)
{
    if (m_tokenizer.symbol() != S::TagStart) {
        setError(QStringLiteral("no header"));
        return false;
    }
    int pairs = 0;
    while (m_tokenizer.symbol() == S::TagStart) {
        // The "[" is the symbol last read, so the line reached is its line.
        const qint64 line = m_tokenizer.lineNumber();
        consume();
        if (m_tokenizer.symbol() == S::TagName && m_tokenizer.isContentCut())
            setError(QStringLiteral("tag name cut at %1 bytes").arg(PgnTokenizer::maxWordLength));
        if (!trySymbol(S::TagName)) {
            setError(QStringLiteral("expected tag"));
            skipTag(line);
            continue;
        }
        // Kept aside, as the next symbol takes the place of the name.
        m_tagName.swap(m_lastContent);
        if (m_tokenizer.symbol() != S::TagValue) {
            setError(QStringLiteral("expected tag value"));
            skipTag(line);
            continue;
        }
        const bool open = m_tokenizer.isValueOpen();
        if (m_tokenizer.isValueJoined())
            setError(QStringLiteral("tag value broken across a line end"));
        if (m_tokenizer.isContentCut())
            setError(QStringLiteral("tag value cut at %1 bytes").arg(PgnTokenizer::maxTagValueLength));
        consume();
        if (open)
            dropClosingBracket(m_lastContent);
        const Tag tag = fixedTag(m_tagName.view());
        if (tag == TagUnnamed)
            storeTag(tags, QString::fromUtf8(m_tagName.view()), textContent());
        else
            storeTag(tags, tag, textContent());
        ++pairs;
        if (open) {
            // The value took the rest of its line, the closing bracket with it.
            setError(QStringLiteral("unterminated tag value"));
            skipTag(line);
        } else if (!trySymbol(S::TagEnd)) {
            setError(QStringLiteral("missing closing tag bracket"));
            skipTag(line);
        }
    }
    if (pairs == 0) {
        setError(QStringLiteral("no header"));
        return false;
    }
    return true;
}

void PgnImport::storeTag(TagList *tags, Tag tag, const QString &value)
{
    switch (tag) {
    case TagDate:
    case TagEventDate:
        tags->setValue(tag, PartialDate::formatString(value));
        return;
    case TagWhiteElo:
    case TagBlackElo:
        if (isStoredEloText(value))
            tags->setValue(tag, value);
        else
            storeTag(tags, PgnStandard::tagNames().at(tag), value);
        return;
    case TagPlyCount:
        return;
    case TagSite:
        if (value.startsWith(lichessGamePrefix()))
            storeTag(tags, PgnStandard::tagNames().at(tag), value);
        else
            tags->setValue(tag, value);
        return;
    default:
        tags->setValue(tag, value);
    }
}

void PgnImport::storeTag(TagList *tags, const QString &name, const QString &value)
{
    if (name == QLatin1String("Date") || name == QLatin1String("EventDate")) {
        tags->setValue(name, PartialDate::formatString(value));
    } else if (name == QLatin1String("WhiteElo") || name == QLatin1String("BlackElo")) {
        bool ok = false;
        const int elo = value.toInt(&ok);
        if (ok && elo > 0)
            tags->setValue(name, QString::number(qMin(elo, 4095)));
    } else if (name == QLatin1String("PlyCount") || name == QLatin1String("SetUp")) {
        // the ply count follows from the moves, the start position from the FEN tag
    } else if (name == QLatin1String("Site") && value.startsWith(lichessGamePrefix())) {
        tags->setValue(name, QStringLiteral("Lichess"));
        tags->setValue(QStringLiteral("Source"), value);
    } else {
        tags->setValue(name, value);
    }
}

bool PgnImport::beginsMoveText(PgnTokenizer::Symbol symbol)
{
    return symbol == S::Number || symbol == S::MoveText || symbol == S::CommentText || symbol == S::NagValue;
}

QString PgnImport::nodeLimitMessage() const
{
    // The start of the game takes one node.
    return QStringLiteral("game cut at the limit of %1 moves before '%2'")
        .arg(Game::MaxNodes - 1)
        .arg(QString::fromLatin1(m_lastContent.view()));
}

void PgnImport::cutGame(Game *game, const QString &message)
{
    setError(message);
    // Kept with the game, so that whoever opens it later, from a database or a file
    // written from it, sees where and why it was cut.
    game->appendComment(message);
}

void PgnImport::reportCutComment()
{
    setError(QStringLiteral("comment cut at %1 bytes").arg(PgnTokenizer::maxCommentLength));
}

void PgnImport::appendCommentsFound(Game *game)
{
    while (consumeComment()) {
        // ASCII reads the same in every character set, so its bytes are the text's UTF-8.
        if (CharsetDecoder::isAscii(m_lastContent.view()))
            game->appendUtf8Comment(m_lastContent.view());
        else
            game->appendComment(textContent());
    }
}

bool PgnImport::parseMoves(Game *game, quint16 branchNode)
{
    if (m_depth == 0)
        m_variationLeftOpen = false;
    const bool inVariation = branchNode != noNode;
    bool variationPending = inVariation;
    QString pending;

    if (m_tokenizer.symbol() == S::CommentText || m_tokenizer.symbol() == S::NagValue) {
        QStringList leading;
        for (;;) {
            if (consumeComment()) {
                leading << textContent();
            } else if (trySymbol(S::NagValue)) {
                // A NAG belongs to the move before it: moves appended to a game give it to
                // the game's last move; at the start of a game or of a variation there is no
                // such move of this line.
                const Nag nag = static_cast<Nag>(nagNumber(m_lastContent.view()));
                if (!inVariation && !game->atStart())
                    game->addNag(nag);
                else
                    setError(QStringLiteral("NAG $%1 before the first move dropped").arg(int(nag)));
            } else {
                break;
            }
        }
        const QString text = leading.join(QLatin1Char(' '));
        if (text.isEmpty()) {
            // NAGs alone
        } else if (!inVariation && game->atStart()) {
            game->setPrecomment(text);
        } else {
            pending = text;
        }
    }

    for (;;) {
        if (m_tokenizer.symbol() == S::Number)
            m_tokenizer.readSymbolAfterDots();
        appendComments(game);

        const S passSymbol = m_tokenizer.symbol();
        if (passSymbol == S::MoveText) {
            consume();
            // Move texts hold ASCII bytes only (the tokenizer takes no other into a move), so
            // the board reads them as they are, without a text made for every move.
            const Move move = game->position().parseMove(m_lastContent.constData(), m_lastContent.size());
            quint16 node;
            if (variationPending) {
                node = move.moveIsZero() ? noNode
                                         : game->addVariation(move, Game::MoveOrigin::CurrentPosition);
                if (node == noNode) {
                    cutGame(
                        game, game->isFull() ? nodeLimitMessage() : QStringLiteral("cannot add variation"));
                    return false;
                }
                variationPending = false;
            } else {
                node = move.moveIsZero() ? noNode : game->addMove(move, Game::MoveOrigin::CurrentPosition);
                if (node == noNode) {
                    cutGame(game,
                        game->isFull() ? nodeLimitMessage()
                                       : QStringLiteral("illegal move '%1'")
                                             .arg(QString::fromLatin1(m_lastContent.view())));
                    return false;
                }
                if (!inVariation) {
                    if (const Game::EcoCodeSet *codes = Game::ecoCodes(game->position()))
                        m_mainlineEco = codes;
                }
            }
            if (!pending.isEmpty()) {
                game->setPrecomment(pending);
                pending.clear();
            }
        }

        while (trySymbol(S::NagValue))
            game->addNag(static_cast<Nag>(nagNumber(m_lastContent.view())));
        appendComments(game);
        while (trySymbol(S::NagValue))
            game->addNag(static_cast<Nag>(nagNumber(m_lastContent.view())));

        while (trySymbol(S::VariationStart)) {
            if (trySymbol(S::VariationEnd))
                continue;
            if (m_depth >= maxVariationDepth) {
                cutGame(
                    game, QStringLiteral("variation deeper than %1 levels dropped").arg(maxVariationDepth));
                if (!skipVariation())
                    return false;
                continue;
            }
            const Game::Place answeredPlace = game->place();
            const quint16 answered = answeredPlace.node;
            game->backward();
            ++m_depth;
            const bool parsed = parseMoves(game, game->current());
            --m_depth;
            if (!parsed && !skipVariation()) {
                // Said once for the game: every level around it stops at the same place.
                if (!m_variationLeftOpen)
                    setError(QStringLiteral("cannot parse variation"));
                m_variationLeftOpen = true;
                return false;
            }
            // The common case without replaying: the variation added moves and the move it
            // answers is still there.
            if (game->returnFromVariation(answeredPlace))
                continue;
            game->exitVariation();
            if (game->nextMove() == answered) {
                game->forward();
            } else if (game->variations().contains(answered)) {
                game->enterVariation(answered);
            } else if (game->atStart() && game->variationCount() < 1) {
                // a variation before the first move that added nothing: go on
            } else {
                setError(QStringLiteral("illegal variation in starting position"));
                return false;
            }
        }
        appendComments(game);

        const S symbol = m_tokenizer.symbol();
        if (!inVariation && symbol == S::ResultText) {
            consume();
            game->setResult(parseResult());
            m_commentAfterResult = m_tokenizer.symbol() == S::CommentText;
            appendComments(game);
            return true;
        }
        if (!inVariation && symbol == S::EndOfText && m_textEndsGame)
            return true;
        if (inVariation && symbol == S::VariationEnd) {
            consume();
            if (!pending.isEmpty() && game->atStart())
                game->setPrecomment(pending);
            return true;
        }
        if (passSymbol != S::MoveText) {
            setError(QStringLiteral("unexpected token %1").arg(PgnTokenizer::symbolName(symbol)));
            return false;
        }
    }
}
