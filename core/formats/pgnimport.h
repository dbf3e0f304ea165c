// The PGN reader: reads PGN files game by game for imports, and PGN held in memory
// (a relay download, one pasted game, moves to append). Errors are reported with fixed
// English messages and reading resumes at a safe symbol, so one bad game never stops
// an import.
#pragma once

#include "abstractimport.h"
#include "pgntokenizer.h"

#include <game.h>

#include <QByteArray>
#include <QString>
#include <QTemporaryFile>

#include <functional>
#include <memory>

class GameSink;
class TagList;

class PgnImport : public AbstractImport
{
    Q_OBJECT

public:
    // Deeper nesting is refused, so that a crafted file cannot exhaust the stack.
    static constexpr int maxVariationDepth = 100;
    static constexpr quint16 noNode = 0xFFFF;
    using EcoClassifier = std::function<QString(const Game &)>;

    explicit PgnImport(QObject *parent = nullptr);

    // Reads the next game unless one read before waits for next(); asking twice reads
    // nothing more.
    bool hasNext() override;
    // The game hasNext() found (reading one when none waits); an empty game at the end.
    Game next() override;
    int progress() const override;
    IOStatus prepare() override;

    // Reads games from raw bytes held in memory, as from a file.
    void setData(const QByteArray &bytes);
    // Reading the file of open() from `offset`, the start of line `line`, as if the games
    // before it (`gamesBefore` of them) had been read, and the code page decided by then.
    bool resumeAt(qint64 offset, qint64 line, int gamesBefore,
        CharsetDecoder::CodePage codePage = CharsetDecoder::Undecided);
    // The games of `bytes`, a run cut from the file `path` at `offset`, the start of a line,
    // appended to `games`; `codePage` is the one decided before the run, if any. True when
    // they read as the same bytes read within the whole file: no error and nothing after the
    // last result that could go on past the cut. A first text that is not UTF-8 decides the
    // code page as within the whole file (chunkCodePage tells it), which matches the file's
    // only when no earlier text decided it. Games read for a false answer are left out.
    bool readChunk(const QByteArray &bytes, const QString &path, qint64 offset, CharsetDecoder::CodePage codePage,
        QList<Game> *games);
    // The code page after the last readChunk: the one given, or the one its texts decided.
    CharsetDecoder::CodePage chunkCodePage() const { return m_tokenizer.buffer().decoder().codePage(); }
    // Reads games from the file given to open(), not from memory or a text.
    bool readsFile() const { return m_readsFile; }
    // The file the games are read from: the file given to open(), or for one in UTF-16 its
    // text in UTF-8, made by prepare().
    QString readPath() const { return m_utf8Copy ? m_utf8Copy->fileName() : filename(); }
    bool parseText(GameSink *sink, const QString &text);
    bool parseGame(Game *game, const QString &text);
    bool appendMoves(Game *game, const QString &text);

    bool parseGame(Game *game);
    bool parseHeader(TagList *tags);
    bool parseMoves(Game *game, quint16 branchNode);
    Result parseResult() const;
    bool skipVariation();
    void skipTag();
    void skipGame();
    bool trySymbol(PgnTokenizer::Symbol symbol)
    {
        if (m_tokenizer.symbol() != symbol)
            return false;
        consume();
        return true;
    }
    QByteArray content() const { return m_lastContent.view().toByteArray(); }
    QString textContent() { return m_tokenizer.decode(m_lastContent.view()); }

    void setVerbose(bool verbose) { m_verbose = verbose; }
    // Taken from the setting "Advanced/overwriteEco" when the importer is made.
    void setOverwriteEco(bool overwrite) { m_overwriteEco = overwrite; }
    bool overwriteEco() const { return m_overwriteEco; }
    int gameNumber() const { return m_gameNumber; }

    // The opening classification that fills the ECO tag: by default the compiled-in one
    // (Game::eco). An empty answer, or an empty function, never replaces a file's tag.
    static void setEcoClassifier(EcoClassifier classifier);
    static EcoClassifier defaultEcoClassifier();

    static const QString &lichessGamePrefix();

private:
    void logError(const QString &message);
    void skipTag(qint64 line);
    void storeTag(TagList *tags, const QString &name, const QString &value);
    // The same for a tag of a fixed slot.
    void storeTag(TagList *tags, Tag tag, const QString &value);
    void consume();
    // Consumes a comment symbol, reporting a comment cut at its length limit.
    bool consumeComment()
    {
        if (m_tokenizer.symbol() != PgnTokenizer::CommentText)
            return false;
        if (m_tokenizer.isContentCut())
            reportCutComment();
        consume();
        return true;
    }
    void reportCutComment();
    // Reports moves lost at the current node, and notes the message there as a comment.
    void cutGame(Game *game, const QString &message);
    // Most places of move text hold no comment: that test stays inline.
    void appendComments(Game *game)
    {
        if (m_tokenizer.symbol() == PgnTokenizer::CommentText)
            appendCommentsFound(game);
    }
    void appendCommentsFound(Game *game);
    static bool beginsMoveText(PgnTokenizer::Symbol symbol);
    QString nodeLimitMessage() const;
    void loadText(const QString &text);
    // A file that begins with a UTF-16 byte order mark is read through a copy in UTF-8: the
    // reader and the import's runs take bytes of an ASCII-compatible text. False when the
    // copy cannot be written.
    bool convertUtf16();

    Game m_game;
    PgnTokenizer m_tokenizer;
    SymbolBytes m_lastContent;
    SymbolBytes m_tagName;
    int m_gameNumber = 0;
    // A game read by hasNext() that next() has not handed out yet.
    bool m_gameWaiting = false;
    bool m_overwriteEco = true;
    bool m_verbose = true;
    // Text given by a caller ends its main line at the end of the text, result or not.
    bool m_textEndsGame = false;
    bool m_readsFile = false;
    std::unique_ptr<QTemporaryFile> m_utf8Copy;
    // The last result read was followed by a comment.
    bool m_commentAfterResult = false;
    int m_depth = 0;
    // A variation of the game being read could not be parsed nor skipped.
    bool m_variationLeftOpen = false;
    // The deepest classified position of the main line read so far.
    const Game::EcoCodeSet *m_mainlineEco = nullptr;
};
