// Comment commands inside game comments ("[%clk ...]", "[%eval ...]", squares
// and arrows), the diagram marker, and the integer evaluation scale with its
// mate band (mate in n = 32768 - 2n, mated in n = -32767 + 2n).
#pragma once

#include <QMap>
#include <QString>

// Groups static functions only, so no object is needed and the results depend on the arguments,
// apart from translated words. Commands go in and out as plain strings: special() takes the inside
// of one command, updateHighlight() complete commands with their brackets, and specialComments()
// returns names mapped to arguments. The evaluation functions share one integer scale, on which
// mateToEvaluation() and evalutionToMate() convert in opposite directions, with negative move
// counts for the side being mated. The numeric values of Type match what type() returns for a
// command name.
class PgnComment
{
public:
    enum Type { Clock = 0, ElapsedTime = 1, MoveDate = 2, Evaluation = 3, Highlight = 4, Unknown = 5 };

    static bool isSpecial(const QString &comment);
    static int type(const QString &name);
    static QString text(const QString &comment);
    static QString formatted(const QString &comment);
    static QString special(const QString &command);
    static QString evaluation(const QString &arguments);
    static QString score(int v);
    static QString moveTime(QString arguments);
    static QString moveDate(QString arguments);
    static QString evalutionText(int v);
    static int mateToEvaluation(int n);
    static int evalutionToMate(int v);

    static QMap<QString, QString> specialComments(const QString &comment);
    static QString stripSpecial(QString comment);
    static bool hasHighlight(const QString &comment);
    static QString updateHighlight(const QString &comment, const QString &highlight);
    static QString merge(const QString &first, const QString &second);
    static QString clockToString(int milliseconds);

    static QString diagramText();
    static bool containsDiagram(const QString &comment);
    static QString removeDiagram(const QString &comment);
    static QString toggleDiagram(const QString &comment);
    static QString beforeDiagram(const QString &comment);
    static QString afterDiagram(const QString &comment);

private:
    static QString mergeHighlightItems(const QString &first, const QString &second);
};
