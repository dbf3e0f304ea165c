// Writes the opening index file from lines of moves: the lines become a tree of positions from
// the standard start, and every position of the tree gets one node per move the tree plays from
// it, one where games end there and, last in its list, one for every other move ("cannot tell":
// from = to). Nodes are numbered depth first, so that the numbers below a node form its range.
//
// A game that leaves the tree may reach a position of the tree later by another move order. So
// that the bitmap of a position holds every opening number from which a game can still reach it,
// the "cannot tell" group of each position goes on into extra nodes, outside any child list, whose
// ranges cover the numbers of the places where such games leave the tree (OpeningReach decides
// "can still reach"; positions of one shape share these nodes, as the chains' common tail). The
// group comes last among the position's groups, so a game that passed the position inside the
// tree is told apart by its move first.
//
// The output depends only on the lines: the same lines give the same bytes.
#pragma once

#include "board.h"

#include <QByteArray>
#include <QList>

#include <map>
#include <vector>

class OpeningIndexWriter
{
public:
    // The move of the "cannot tell" nodes: any non-zero value with equal from and to squares.
    static constexpr quint16 CannotTell = 0x0FFF;

    struct Statistics
    {
        int positions = 0; // distinct positions of the tree
        int treePositions = 0; // positions counted once per way of reaching them
        int nodes = 0; // all nodes, the root included
        int transpositionNodes = 0; // the extra nodes of the "cannot tell" groups
        int indexBits = 0;
        int hashBits = 0;
    };

    // Adds a line from the standard start; it ends at its first move the position does not
    // allow, or before a position it has met already.
    void addLine(const QList<Move> &moves);
    // The uncompressed file.
    QByteArray build();
    // The file as it ships: qCompress form at the default level.
    QByteArray buildCompressed();
    const Statistics &statistics() const { return m_statistics; }

private:
    struct Vertex
    {
        Board board;
        int parent = -1;
        // Moves (stored form without the capture bit) to the child positions, in move order.
        std::map<quint16, int> children;
        quint32 cannotTell = 0;
        quint32 end = 0;
        std::vector<quint32> listed; // the nodes of the parent's child list, in list order
        int preorder = 0;
        int subtreeEnd = 0; // one past the last vertex of the subtree, in preorder
    };
    struct Node
    {
        quint64 key = 0;
        quint32 rangeFirst = 0;
        quint32 rangeLast = 0;
        quint32 opening = 0;
        quint32 firstChild = 0;
        quint32 nextSibling = 0;
        quint32 nextInGroup = 0;
        quint32 nextGroup = 0;
        quint16 move = 0;
    };

    // What "can still reach" looks at in a target: castling rights, pawns, piece counts.
    using Shape = std::vector<quint64>;
    static Shape shapeOf(const Board &board);

    quint32 addNode(quint64 key, quint16 move);
    std::vector<std::pair<quint16, int>> numberingOrder(int vertex) const;
    void numberVertex(int vertex);
    void addTranspositionNodes();
    void linkGroups();
    QByteArray serialize(int indexBits, int hashBits) const;
    int chooseHashBits(int indexBits) const;

    std::vector<Vertex> m_vertices {Vertex {Board::p_standardBoard, -1, {}, 0, 0, {}, 0, 0}};
    std::vector<Node> m_nodes;
    std::vector<int> m_preorder; // vertices in the order of their numbers
    // Nodes of each position by move ("cannot tell" last), in number order.
    std::map<quint64, std::map<quint32, std::vector<quint32>>> m_groups;
    // The extra "cannot tell" nodes of each shape, which the groups of its positions end in.
    std::map<Shape, std::vector<quint32>> m_shapeChains;
    std::map<quint64, Shape> m_shapeOfPosition;
    Statistics m_statistics;
};
