/*
 * Reads, shows, strips and combines the bracketed commands and diagram markers in a game comment.
 * For display, text() passes a comment that holds a command to formatted(), which splits it and
 * lets special() shorten the commands other than highlights. For storage, merge() takes two
 * comments apart with specialComments() and stripSpecial() and writes a single one back.
 * Evaluations travel as one integer, hundredths of a pawn outside the mate band, so the functions
 * that encode, decode and print mates must agree on the band's limits.
 */
#include "pgncomment.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringList>
#include <QTime>

namespace {

// The percent sign is part of the test because a bare bracket also opens the diagram marker, which
// is not a command.
const QString CommandStart = QStringLiteral("[%");
const QChar HighlightMark(0x2605);

// 32766 is mate in 1 and 32000 mate in 384; -32765 is mated in 1. The values 32767 and -32767 lie
// outside the band, so evalutionToMate() gives 0 for them.
bool inMateBand(int v)
{
    return (v >= 32000 && v <= 32766) || (v >= -32765 && v <= -32000);
}

} // namespace

bool PgnComment::isSpecial(const QString &comment)
{
    return comment.contains(CommandStart);
}

// Names match exactly and in lower case. Squares (csl) and arrows (cal) share one type, so code
// that must keep them apart compares the names, as merge() does.
int PgnComment::type(const QString &name)
{
    if (name == QLatin1String("clk"))
        return Clock;
    if (name == QLatin1String("emt"))
        return ElapsedTime;
    if (name == QLatin1String("ccsnt"))
        return MoveDate;
    if (name == QLatin1String("eval"))
        return Evaluation;
    if (name == QLatin1String("csl") || name == QLatin1String("cal"))
        return Highlight;
    return Unknown;
}

QString PgnComment::text(const QString &comment)
{
    if (!isSpecial(comment))
        return comment;
    return formatted(comment);
}

// Walks the comment once, gathering plain text and shortened commands separately, and puts the
// commands first wherever they stood. "[%clk 0:05:00] Good [%csl Ra1][%cal Ga1a2]" becomes
// "0:05:00", the highlight mark and "Good", with single blanks between.
QString PgnComment::formatted(const QString &comment)
{
    QString plain;
    QString commands;
    QString command;
    bool inCommand = false;
    bool highlightShown = false;
    for (qsizetype i = 0; i < comment.size(); ++i) {
        const QChar c = comment.at(i);
        if (!inCommand) {
            if (c == u'[' && i + 1 < comment.size() && comment.at(i + 1) == u'%') {
                inCommand = true;
                // Steps over the percent sign, so that the collected command starts with its name.
                ++i;
            } else {
                plain += c;
            }
            continue;
        }
        if (c != u']') {
            command += c;
            continue;
        }
        const QString name = command.section(QLatin1Char(' '), 0, 0);
        if (type(name) == Highlight) {
            // Any number of square and arrow commands yields a single mark, placed where the first
            // one came among the commands.
            if (!highlightShown) {
                if (!commands.isEmpty())
                    commands += QLatin1Char(' ');
                commands += HighlightMark;
                highlightShown = true;
            }
        } else {
            if (!commands.isEmpty())
                commands += QLatin1Char(' ');
            commands += special(command);
        }
        command.clear();
        inCommand = false;
    }
    const QString trimmed = plain.trimmed();
    if (!commands.isEmpty() && !trimmed.isEmpty())
        return commands + QLatin1Char(' ') + trimmed;
    return commands + trimmed;
}

// Takes the inside of a command without its brackets. The name ends at the first blank; without a
// blank the whole text is the name and the arguments are empty. An unknown name gives an empty
// string.
QString PgnComment::special(const QString &command)
{
    const qsizetype blank = command.indexOf(QLatin1Char(' '));
    const QString name = blank < 0 ? command : command.left(blank);
    const QString arguments = blank < 0 ? QString() : command.mid(blank + 1);
    switch (type(name)) {
    case Clock:
        return arguments;
    case ElapsedTime:
        return moveTime(arguments);
    case MoveDate:
        return moveDate(arguments);
    case Evaluation:
        return evaluation(arguments);
    case Highlight:
        return QString(HighlightMark);
    default:
        return QString();
    }
}

// Takes a value and an optional depth after a comma. A value with neither point nor hash sign is
// already in hundredths: "35" gives "+0.35". "1.5,18" is scaled to 150 and gives "+1.50/18", while
// "#-3,20" passes through -32761 and gives "#-3/20".
QString PgnComment::evaluation(const QString &arguments)
{
    const qsizetype comma = arguments.indexOf(QLatin1Char(','));
    const QString v = comma < 0 ? arguments : arguments.left(comma);
    QString result;
    if (v.isEmpty() || (!v.contains(QLatin1Char('.')) && !v.contains(QLatin1Char('#')))) {
        result = score(v.toInt());
    } else if (!v.contains(QLatin1Char('.'))) {
        const int mate = v.mid(v.indexOf(QLatin1Char('#')) + 1).toInt();
        result = score(mateToEvaluation(mate));
    } else {
        result = score(static_cast<int>(v.toFloat() * 100.0f));
    }
    if (comma >= 0) {
        const int depth = arguments.mid(comma + 1).toInt();
        // Text that is no number converts to 0, so it is left out like any depth outside 1 to 59.
        if (depth > 0 && depth < 60)
            result += QStringLiteral("/%1").arg(depth);
    }
    return result;
}

// Undoes the mate encoding before printing: 32762 gives (32768 - 32762) / 2, "#3", and -32761
// gives "#-3". Other values print as pawns, with a plus sign only above zero.
QString PgnComment::score(int v)
{
    if (v >= 32000 && v <= 32766)
        return QStringLiteral("#%1").arg((32768 - v) / 2);
    if (v >= -32765 && v <= -32000)
        return QStringLiteral("#%1").arg(-((v + 32767) / 2));
    const QString number = QString::number(v / 100.0, 'f', 2);
    return v > 0 ? QLatin1Char('+') + number : number;
}

// Turns hours, minutes and seconds into seconds: "0:01:23.4" is 23 + 1 * 60 + 0 * 3600, shown as
// "83.4s".
QString PgnComment::moveTime(QString arguments)
{
    QString fraction;
    const qsizetype dot = arguments.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        fraction = arguments.mid(dot + 1);
        arguments = arguments.left(dot);
    }
    const QStringList parts = arguments.split(QLatin1Char(':'));
    int seconds = 0;
    int factor = 1;
    // Runs from the last part backwards, so that "23", "1:23" and "0:01:23" all start at the
    // seconds. Parts before the hours are ignored.
    for (int i = int(parts.size()) - 1, n = 0; i >= 0 && n < 3; --i, ++n) {
        seconds += parts.at(i).toInt() * factor;
        factor *= 60;
    }
    // Only the first digit of the fraction is shown, cut and not rounded. With a fraction even
    // zero seconds are printed, as in "0.5s"; without one they give an empty string.
    if (!fraction.isEmpty())
        return QStringLiteral("%1.%2s").arg(seconds).arg(fraction.at(0));
    if (seconds <= 0)
        return QString();
    return QStringLiteral("%1s").arg(seconds);
}

QString PgnComment::moveDate(QString arguments)
{
    return arguments.replace(QLatin1Char(','), QLatin1Char(' '));
}

// Differs from score() in two ways: zero is printed as "+0.00", and the two end values 32767 and
// -32767 become the translated word for mate.
QString PgnComment::evalutionText(int v)
{
    if (v == 32767 || v == -32767)
        return QCoreApplication::translate("PgnComment", "Mate");
    if (v >= 0 && v <= 31999)
        return QLatin1Char('+') + QString::number(v / 100.0, 'f', 2);
    if (v >= -31999 && v < 0)
        return QString::number(v / 100.0, 'f', 2);
    if (v > 0)
        return QStringLiteral("#%1").arg((32768 - v) / 2);
    // For -32761 this is 7 / 2, cut to 3, hence "#-3".
    return QStringLiteral("#-%1").arg((v + 32768) / 2);
}

// A negative n means the side is being mated: 3 gives 32762 and -3 gives -32761. Zero stands for
// no mate and gives an even score.
int PgnComment::mateToEvaluation(int n)
{
    if (n == 0)
        return 0;
    if (n > 0)
        return 32768 - 2 * n;
    return -32767 - 2 * n;
}

// Inverse of mateToEvaluation() within the band; 0 means that the value is no mate score.
int PgnComment::evalutionToMate(int v)
{
    if (!inMateBand(v))
        return 0;
    if (v > 0)
        return (32768 - v) / 2;
    return -((v + 32767) / 2);
}

// Maps command names to their arguments. Only lower-case names followed by a blank match. The map
// is sorted by name, and of repeated commands the last one wins.
QMap<QString, QString> PgnComment::specialComments(const QString &comment)
{
    static const QRegularExpression command(QStringLiteral("\\[%([a-z]*) ([^\\]]*)\\]"));
    QMap<QString, QString> commands;
    auto it = command.globalMatch(comment);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        commands.insert(match.captured(1), match.captured(2));
    }
    return commands;
}

// The lazy match ends each command at its first closing bracket, which keeps the text between two
// commands. Blanks after a command go with it.
QString PgnComment::stripSpecial(QString comment)
{
    static const QRegularExpression commands(QStringLiteral("\\[(%.*?|[Dd]iagram)\\]\\s*"));
    if (!comment.contains(QLatin1Char('[')))
        return comment;
    return comment.remove(commands);
}

bool PgnComment::hasHighlight(const QString &comment)
{
    return comment.contains(QLatin1String("[%csl")) || comment.contains(QLatin1String("[%cal"));
}

// Replaces all square and arrow commands by the given text, which must be complete commands with
// brackets, as it is inserted unchanged in front. An empty text just removes the old ones.
QString PgnComment::updateHighlight(const QString &comment, const QString &highlight)
{
    static const QRegularExpression highlights(QStringLiteral("\\[%c[as]l [^]]*\\]\\s*"));
    if (!isSpecial(comment)) {
        if (highlight.isEmpty())
            return comment;
        return highlight + QLatin1Char(' ') + comment;
    }
    QString rest = comment;
    rest.remove(highlights);
    if (highlight.isEmpty())
        return rest;
    return highlight.trimmed() + QLatin1Char(' ') + rest;
}

// Relays merge every refresh into the stored game, so highlight items are
// merged as a set: merging the same items again must not grow the comment.
QString PgnComment::mergeHighlightItems(const QString &first, const QString &second)
{
    QStringList items;
    const QStringList all = first.split(QLatin1Char(',')) + second.split(QLatin1Char(','));
    for (const QString &item : all) {
        // Items compare as whole text, so the same square in another colour is a separate item.
        // "Ra1,Gb2" and "Gb2,Yc3" give "Ra1,Gb2,Yc3". Splitting an empty list yields one empty
        // item, which is dropped here.
        if (!item.isEmpty() && !items.contains(item))
            items += item;
    }
    return items.join(QLatin1Char(','));
}

// Where both hold commands, the second comment's value replaces the first's, except that
// highlights are united. "[%clk 0:05:00] Good" with "[%clk 0:04:00][%eval 0.3] Good move" gives
// "[%clk 0:04:00][%eval 0.3] Good move".
QString PgnComment::merge(const QString &first, const QString &second)
{
    if (first.isEmpty())
        return second;
    if (second.isEmpty())
        return first;
    if (isSpecial(first) && isSpecial(second)) {
        QMap<QString, QString> commands = specialComments(first);
        const QMap<QString, QString> added = specialComments(second);
        for (auto it = added.constBegin(); it != added.constEnd(); ++it) {
            const bool highlight = it.key() == QLatin1String("cal") || it.key() == QLatin1String("csl");
            if (highlight && commands.contains(it.key()))
                commands[it.key()] = mergeHighlightItems(commands.value(it.key()), it.value());
            else
                commands.insert(it.key(), it.value());
        }
        QString result;
        for (auto it = commands.constBegin(); it != commands.constEnd(); ++it)
            result += QStringLiteral("[%") + it.key() + QLatin1Char(' ') + it.value() + QLatin1Char(']');
        const QString firstText = stripSpecial(first);
        const QString secondText = stripSpecial(second);
        // The first text gives way only to a longer text containing it. Without the size test two
        // equal texts would both be dropped, as the next condition already drops the second.
        if (!firstText.isEmpty() && !(secondText.contains(firstText) && secondText.size() > firstText.size()))
            result += QLatin1Char(' ') + firstText;
        if (!secondText.isEmpty() && !firstText.contains(secondText))
            result += QLatin1Char(' ') + secondText;
        return result;
    }
    // Containment keeps a repeated merge from appending the same text again.
    if (first.contains(second))
        return first;
    if (second.contains(first))
        return second;
    return (first + QLatin1Char('\n') + second).trimmed();
}

QString PgnComment::clockToString(int milliseconds)
{
    QString clock;
    if (milliseconds >= 24 * 3600 * 1000) {
        // Long clocks (correspondence, multi-day controls) keep every hour.
        const int seconds = milliseconds / 1000;
        // QTime ends before 24 hours, so the fields are computed by hand: 90061000 ms is 90061 s,
        // giving "25:01:01".
        clock = QStringLiteral("%1:%2:%3")
                    .arg(seconds / 3600)
                    .arg((seconds / 60) % 60, 2, 10, QLatin1Char('0'))
                    .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    } else if (milliseconds >= 0) {
        clock = QTime::fromMSecsSinceStartOfDay(milliseconds).toString(QStringLiteral("HH:mm:ss"));
        // Cuts a zero hour to one digit: 300000 ms gives "0:05:00". A negative time skips both
        // branches and leaves the clock text empty.
        if (clock.startsWith(QLatin1String("00:")))
            clock.remove(0, 1);
    }
    return QStringLiteral("[%clk %1]").arg(clock);
}

QString PgnComment::diagramText()
{
    return QStringLiteral("[diagram]");
}

bool PgnComment::containsDiagram(const QString &comment)
{
    return comment.contains(QLatin1String("Diagram [#]")) || comment.contains(QLatin1String("Diagram #"))
        || comment.contains(QLatin1String("[Diagram]"), Qt::CaseInsensitive);
}

QString PgnComment::removeDiagram(const QString &comment)
{
    if (!containsDiagram(comment))
        return comment;
    QString result = comment;
    result.remove(QLatin1String("Diagram #"));
    result.remove(QLatin1String("Diagram [#]"));
    result.remove(QLatin1String("[diagram]"), Qt::CaseInsensitive);
    // One pass turns four blanks into two, so it repeats until none are doubled. This covers the
    // whole comment, but a comment without a marker was returned untouched above.
    while (result.contains(QLatin1String("  ")))
        result.replace(QLatin1String("  "), QLatin1String(" "));
    return result.trimmed();
}

QString PgnComment::toggleDiagram(const QString &comment)
{
    if (containsDiagram(comment))
        return removeDiagram(comment);
    return (diagramText() + QLatin1Char(' ') + comment).trimmed();
}

// Without a marker the whole comment counts as standing before the diagram, and afterDiagram()
// returns an empty string, so no text appears twice.
QString PgnComment::beforeDiagram(const QString &comment)
{
    qsizetype at = comment.indexOf(QLatin1String("Diagram #"));
    if (at < 0)
        at = comment.indexOf(QLatin1String("Diagram [#]"));
    if (at < 0)
        at = comment.indexOf(QLatin1String("[diagram]"));
    if (at < 0)
        return comment;
    return comment.left(at).trimmed();
}

QString PgnComment::afterDiagram(const QString &comment)
{
    const qsizetype hash = comment.indexOf(QLatin1String("Diagram #"));
    const qsizetype marker = comment.indexOf(QLatin1String("[diagram]"));
    // A missing marker has position -1, so the maximum picks the one present, or the later of two.
    // Both are 9 characters long, which is the offset added below; the bracketed form has 11.
    const qsizetype later = qMax(hash, marker);
    if (later >= 0)
        return comment.mid(later + 9);
    const qsizetype bracket = comment.indexOf(QLatin1String("Diagram [#]"));
    if (bracket >= 0)
        return comment.mid(bracket + 11);
    return QString();
}
