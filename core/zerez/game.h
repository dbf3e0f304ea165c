// A chess game in memory: a tree of move nodes (main line and nested
// variations) addressed by 16-bit node numbers, the current node with its
// position, comments, precomments, NAG sets, the tag list and the result.
//
// Node numbers stay valid while moves and variations are added, entered,
// promoted or reordered; every operation that removes moves compacts the tree
// and renumbers the nodes into the order stored game records use.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include "board.h"
#include "gamesignature.h"
#include "move.h"
#include "nagset.h"
#include "nodemap.h"
#include "nodetexts.h"
#include "taglist.h"

class Game
{
public:
    static constexpr unsigned short NoNode = 0xFFFF;
    // Node numbers are 16-bit and 0xFFFF means none.
    static constexpr int MaxNodes = 64535;
    // Recursive walks over the tree stop descending below this many variation levels, so a
    // crafted game cannot exhaust the stack.
    static constexpr int MaxVariationDepth = 100;

    enum Status {
        GoingOn = 0,
        ResultGiven = 1,
        Checkmate = 2,
        Stalemate = 3,
        InsufficientMaterial = 4,
        ThreefoldRepetition = 5,
        FiftyMoveRule = 6,
    };

    enum NullMoveBehavior { NullMoveAsFen = 0, NullMoveAsMove = 1 };

    struct MoveNode
    {
        MoveNode() = default;
        MoveNode(Move m, unsigned short previousNode)
            : move(m)
            , previous(previousNode)
        { }
        Move move;
        unsigned short previous = NoNode;
        unsigned short next = NoNode;
    };

    Game();
    Game(const Game &other);
    Game(Game &&other) noexcept = default;
    Game &operator=(const Game &other);
    Game &operator=(Game &&other) noexcept = default;
    ~Game() = default;

    // ---- Tree queries
    unsigned short current() const { return m_currentNode; }
    unsigned short start() const { return 0; }
    const Board &position() const { return m_currentBoard; }
    Board position(unsigned short node) const;
    Board startingPosition() const;
    bool hasNonstandardPosition() const { return m_nonstandardPosition; }
    Color sideToMove() const { return m_currentBoard.sideToMove(); }
    int moveNumber() const { return m_currentBoard.moveNumber; }
    Move move() const { return move(m_currentNode); }
    Move move(unsigned short node) const;
    bool hasMove(unsigned short node) const { return node != NoNode && node < m_moves.size(); }
    unsigned short previousMove() const { return previousMove(m_currentNode); }
    unsigned short previousMove(unsigned short node) const;
    unsigned short nextMove() const { return nextMove(m_currentNode); }
    unsigned short nextMove(unsigned short node) const;
    unsigned short lastMove() const { return lastMove(0); }
    unsigned short lastMove(unsigned short node) const;
    bool atStart() const { return m_currentNode == 0; }
    bool atStart(unsigned short node) const { return node == 0; }
    bool atLineEnd() const { return atLineEnd(m_currentNode); }
    bool atLineEnd(unsigned short node) const { return nextMove(node) == NoNode; }
    bool atEnd() const { return atEnd(m_currentNode); }
    bool atEnd(unsigned short node) const { return atLineEnd(node) && isMainline(node); }
    bool atLineStart() const { return atLineStart(m_currentNode); }
    bool atLineStart(unsigned short node) const;
    unsigned short lineStart() const { return lineStart(m_currentNode); }
    unsigned short lineStart(unsigned short node) const;
    bool isMainline() const { return m_depth == 0; }
    bool isMainline(unsigned short node) const;
    int depth() const { return m_depth; }
    int depth(unsigned short node) const;
    int plyCount() const { return m_plyCount; }
    int moveCount() const { return (m_plyCount + 1) / 2; }
    int variationCount() const { return variationCount(m_currentNode); }
    int variationCount(unsigned short node) const { return int(m_variations.value(node).size()); }
    QList<unsigned short> variations() const { return variations(m_currentNode); }
    QList<unsigned short> variations(unsigned short node) const { return m_variations.value(node); }
    bool isFull() const { return m_moves.size() >= MaxNodes; }
    int nodeCount() const { return int(m_moves.size()); }
    bool isModified() const { return m_modified; }

    // ---- Navigation
    void goToNode(unsigned short node);
    int goToNode(unsigned short node, Board *board) const;
    void goToStart();
    void goToEnd();
    int forward(int n = 1);
    int backward(int n = 1);
    void enterVariation(unsigned short node);
    bool exitVariation();

    // Where the game stands (node, variation depth and position), to come back to without
    // replaying moves. Valid while no move is removed.
    struct Place
    {
        unsigned short node = 0;
        int depth = 0;
        Board board;
    };
    Place place() const { return Place {m_currentNode, m_depth, m_currentBoard}; }
    // Leaves the current variation for `answered`, a place on a move of the node the
    // variation branches from, as exitVariation() and a step onto that move would; restores
    // its position instead of taking the variation's moves back. False, with nothing
    // changed, when `answered` is not such a move.
    bool returnFromVariation(const Place &answered);

    // ---- Adding moves
    // A move the current position made itself (its parseMove or createMove) carries that
    // position's undo information already and is stored as it is; any other is given it.
    enum class MoveOrigin { AnyPosition, CurrentPosition };
    unsigned short createMove(Move m, MoveOrigin origin = MoveOrigin::AnyPosition);
    unsigned short createMove(const QString &text);
    unsigned short addMove(Move m, MoveOrigin origin = MoveOrigin::AnyPosition);
    unsigned short addMove(const QString &text);
    unsigned short addVariation(Move m, MoveOrigin origin = MoveOrigin::AnyPosition);
    unsigned short addVariation(const QString &text);
    unsigned short addVariation(unsigned short node, const MoveList &moves);
    unsigned short addVariation(const MoveList &moves) { return addVariation(m_currentNode, moves); }

    void setModified(bool modified) { m_modified = modified; }
    void updatePlyCount();

    // ---- Comments and precomments
    QString comment() const { return comment(m_currentNode); }
    QString comment(unsigned short node) const { return m_comments.value(node); }
    // The comment as it is held, UTF-8, valid until the game changes.
    QByteArrayView commentUtf8(unsigned short node) const { return m_comments.utf8(node); }
    QString precomment() const { return precomment(m_currentNode); }
    QString precomment(unsigned short node) const { return m_precomments.value(node); }
    void setComment(const QString &text) { setComment(m_currentNode, text); }
    void setComment(unsigned short node, const QString &text);
    void setPrecomment(const QString &text) { setPrecomment(m_currentNode, text); }
    void setPrecomment(unsigned short node, const QString &text);
    void appendComment(const QString &text) { appendComment(m_currentNode, text); }
    void appendComment(unsigned short node, const QString &text);
    // The same for a text held as UTF-8, as a reader holds it: stored without a QString.
    void appendUtf8Comment(QByteArrayView text) { appendUtf8Comment(m_currentNode, text); }
    void appendUtf8Comment(unsigned short node, QByteArrayView text);
    void appendPrecomment(const QString &text) { appendPrecomment(m_currentNode, text); }
    void appendPrecomment(unsigned short node, const QString &text);
    bool removeComments();
    bool removeSpecialComments();
    unsigned short findComment(const QString &text) const;

    // ---- NAGs
    NagSet nags() const { return nags(m_currentNode); }
    NagSet nags(unsigned short node) const { return m_nags.value(node); }
    void addNag(Nag nag) { addNag(m_currentNode, nag); }
    void addNag(unsigned short node, Nag nag);
    void setNags(const NagSet &nags) { setNags(m_currentNode, nags); }
    void setNags(unsigned short node, const NagSet &nags);
    bool removeNags();

    // ---- Tags, result and status
    const TagList &tags() const { return m_tags; }
    QString tag(Tag t) const { return m_tags.value(t); }
    QString tag(const QString &name) const { return m_tags.value(name, QString()); }
    void setTag(Tag t, const QString &value);
    void setTag(const QString &name, const QString &value);
    void setTags(const TagList &tags);
    bool removeTag(const QString &name);
    void setDeleted(bool deleted);
    bool isDeleted() const { return m_tags.contains(TagDeleted); }
    Result result() const { return m_result; }
    void setResult(Result result);
    Status status() const;
    Result resultFromStatus(Status status) const;

    // ---- Move texts and the engine command
    QString moveToSan() const;
    QString previousMoveToSan() const;
    QString nodeToSan(unsigned short node) const;
    // The same text appended to `text`, for writers that reuse one buffer.
    void appendNodeSan(unsigned short node, QString &text) const;
    QString uciGameString(unsigned short node = NoNode, NullMoveBehavior behavior = NullMoveAsFen) const;

    // ---- Searches inside the tree
    unsigned short findVariation(Move m) const { return findVariation(m_currentNode, m); }
    unsigned short findVariation(unsigned short node, Move m) const;
    unsigned short findPosition(const Board &target, ComparePositions mode) const;
    unsigned short findPosition(
        const Board &from, unsigned short node, const Board &target, ComparePositions mode) const;
    unsigned short findMainlinePosition(const Board &target) const;
    bool isMoveInTree(unsigned short branch, unsigned short node) const;

    // ---- Compaction and the encoder order
    void compact();
    int currentEncoderId() const;
    QString dump() const;

    // ---- Editing
    bool truncate();
    bool removeVariation(unsigned short node);
    bool removeVariations();
    bool promoteVariation();
    bool promoteVariation(unsigned short node);
    bool promoteToMainline();
    bool moveVariation(int offset);
    bool reorderVariation(unsigned short node, int index);
    bool takeback(int n);
    bool truncatePrevious();
    void clear();
    void clearMoves();
    void setStartingBoard(const Board &board);
    void updateStartingBoard(const Board &board);

    // ---- Partial copies
    Game truncated(bool alsoBranches) const;
    static Game copyMoves(const Game &game);
    static Game copyMainline(const Game &game);

    // ---- ECO classification and the search-index signature (gameeco.cpp, gamesignaturebuild.cpp)
    // The four name indexes of a classified position: ECO code, opening, variation, sub-variation.
    struct EcoCodeSet
    {
        EcoCodeSet() = default;
        // "code: opening, variation, sub-variation", stopping at the first missing name.
        QString description() const;
        unsigned short codes[4] = {0, 0, 0, 0};
    };
    // Loads a classification file (the application loads the compiled-in ":/data/eco/quillon.eco"
    // once at start-up, before other threads read the tables).
    static bool loadEcoFile(const QString &path);
    static bool isEcoLoaded() { return !m_ecoRef.isEmpty(); }
    // The classification of one position, or null: lets a reader classify the main line
    // while it adds the moves (the deepest classified position wins, as in eco()).
    static const EcoCodeSet *ecoCodes(const Board &board);
    // The ECO code of a classification as eco() gives it; empty for null.
    static QString ecoCode(const EcoCodeSet *codes);
    QString openingName() const;
    QString eco() const;
    bool isBookPosition() const;
    GameSignature signature() const;

private:
    friend class MergeGame;
    // The stored records of a game are its tree written out and read back node by node.
    friend class NativeEncoder;
    friend class NativeDecoder;
    friend GameSignature completeSignature(GameSignature moves, const Game &game);

    bool continuesLine(unsigned short node) const;
    const EcoCodeSet *deepestEcoCodes() const;
    unsigned short variationStart(unsigned short node) const;
    void setCurrent(unsigned short node);
    Move preparedMove(Move m, MoveOrigin origin) const;
    void playNewNode(unsigned short node, Move stored);
    unsigned short appendNode(Move m, unsigned short previous);
    void cutAfter(unsigned short node);
    void setStartTags(const Board &board);
    void refreshUndo();
    unsigned short searchLine(
        Board board, unsigned short node, const Board &target, ComparePositions mode, int level) const;

    QList<MoveNode> m_moves;
    unsigned short m_currentNode = 0;
    Board m_currentBoard;
    bool m_modified = false;
    bool m_nonstandardPosition = false;
    Result m_result = ResultUnknown;
    NodeTexts m_precomments;
    NodeTexts m_comments;
    // Per branching node, the first nodes of its variations in their order.
    NodeMap<QList<unsigned short>> m_variations;
    TagList m_tags;
    // Wider than the stored 8 and 16 bits: a game may hold 64,534 plies on one line.
    int m_depth = 0;
    int m_plyCount = 0;
    NodeMap<NagSet> m_nags;

    // The classification, shared by the whole process; written only by loadEcoFile.
    static QHash<quint64, EcoCodeSet> m_ecoRef;
    static QByteArray m_ecoStrings;
};
