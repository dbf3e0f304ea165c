/*
 * Keeps the annotation codes of a move and turns them into symbols, HTML, PGN codes or translated
 * descriptions. Codes enter a set through addNag, which drops invalid and duplicate ones and lets
 * a new assessment push out its rivals. Output and symbol lookup read a table indexed by NAG
 * number and built on first use. Typed shortcuts are collected in one static buffer, shared by the
 * whole program rather than kept per set, until the text can no longer grow into more than one
 * shortcut.
 */
#include "nagset.h"

#include <QCoreApplication>

QString NagSet::m_keyboardEntry;

// Only the pointer is kept, so the text must outlive the entry, as string literals do. The null
// default makes the blank entries that fill unused table slots.
NagSet::NagInfo::NagInfo(const char *description)
    : m_description(description)
{ }

NagSet::NagInfo::NagInfo(const QString &symbol, const char *description)
    : m_symbol(symbol)
    , m_description(description)
{ }

// Falls back to the description, so a NAG without a glyph still prints as words. Code that needs a
// real glyph has to test hasSymbol() first, as fromString does.
QString NagSet::NagInfo::symbol() const
{
    return hasSymbol() ? m_symbol : description();
}

// Translates on each call instead of storing the result, so the static table need not be rebuilt
// when another translator is installed.
QString NagSet::NagInfo::description() const
{
    return m_description ? QCoreApplication::translate("NagSet", m_description) : QString();
}

QString NagSet::NagInfo::toHtml() const
{
    if (!hasSymbol())
        return description();
    // The numbers follow the argument order: %1 is the symbol, %2 the tooltip. The two-argument
    // arg() fills both in one pass, so a percent sign in the symbol cannot be taken for a
    // placeholder.
    return QStringLiteral("<span title=\"%2\">%1</span>").arg(m_symbol, description());
}

// Shares the checks of addNag, so NullNag or a code above LastNag yields an empty set.
NagSet::NagSet(Nag nag)
{
    addNag(nag);
}

void NagSet::addNag(Nag nag)
{
    if (nag <= 0 || nag > LastNag)
        return;
    // Most moves carry one NAG: the first needs no look at the others.
    if (m_list.isEmpty()) {
        m_list.append(nag);
        return;
    }
    // Has to come before the range removal: adding 1 again to a set of 1 and 7 must leave both
    // where they are.
    if (m_list.contains(nag))
        return;
    // "Only move" (7, 8) may stand beside an assessment; any other move assessment replaces the group.
    if ((nag >= 1 && nag <= 6) || nag == 9)
        removeNagRange(Nag(1), Nag(9));
    else if ((nag >= 10 && nag <= 21) || (nag >= 42 && nag <= 47)) {
        // Compensation codes 42 to 47 compete with the position assessments: adding 44 to a set
        // that holds 14 leaves 44 in its place. Codes 22 to 41 lie between the two ranges and are
        // untouched.
        removeNagRange(Nag(10), Nag(21));
        removeNagRange(Nag(42), Nag(47));
    }
    m_list.append(nag);
}

void NagSet::removeNag(Nag nag)
{
    m_list.removeAll(nag);
}

void NagSet::removeNagRange(Nag first, Nag last)
{
    m_list.removeIf([first, last](Nag n) { return n >= first && n <= last; });
}

// An index outside the list gives NullNag, so a caller can probe without checking nagCount()
// first.
Nag NagSet::nag(int index) const
{
    return (index >= 0 && index < m_list.size()) ? m_list.at(index) : NullNag;
}

// Sorts the text into four groups, whatever the order of entry: move assessments, novelty,
// position assessments, everything else. A set filled with 14 and then 1 therefore prints as
// "!+=". Within a group the order of entry remains.
QString NagSet::toString(Format format) const
{
    if (m_list.isEmpty())
        return QString();
    QString moves, novelty, positions, rest;
    for (const Nag n : m_list) {
        const QString plain = nagToString(n);
        QString text = format == Html ? toHtml(n) : plain;
        // Long texts are descriptions in words and need a gap, while short glyphs stick together.
        // The plain text is measured even for HTML, because the span markup would make each glyph
        // look long.
        if (plain.size() >= 5)
            text.prepend(QLatin1Char(' '));
        if (n >= 1 && n <= 9)
            moves += text;
        else if (n == Novelty)
            novelty += text;
        else if (n >= 10 && n <= 21)
            positions += text;
        else
            rest += text;
    }
    // Removes the leading space left when the first text printed is a description.
    return (moves + novelty + positions + rest).trimmed();
}

// Writes the codes in order of entry, each with a space in front, so 1 and 14 give " $1 $14" and
// an empty set adds nothing.
QString NagSet::toPgn() const
{
    QString result;
    for (const Nag n : m_list)
        result += QStringLiteral(" $") + QString::number(int(n));
    return result;
}

QString NagSet::toHtml(Nag nag) const
{
    // Guards the table access. Codes 155 to 255 pass but meet blank entries, so they too give an
    // empty string.
    if (nag < 0 || nag >= NagTableSize)
        return QString();
    return nagInfo().at(nag).toHtml();
}

QString NagSet::nagToString(Nag nag)
{
    if (nag < 0 || nag >= NagTableSize)
        return QString();
    return nagInfo().at(nag).symbol();
}

// An unsigned char reaches 255 at most, so the cast value always has a slot in the table.
QString NagSet::nagToString(unsigned char nag)
{
    return nagToString(Nag(nag));
}

QString NagSet::explanation(Nag nag)
{
    if (nag < 0 || nag >= NagTableSize)
        return QString();
    return nagInfo().at(nag).description();
}

// Finds the code for a displayed glyph, not for a shortcut or a description. The scan runs upwards
// and the lowest code wins where glyphs are shared: "+-" gives 18, not 20.
Nag NagSet::fromString(const QString &text)
{
    if (text.isEmpty())
        return NullNag;
    const QList<NagInfo> &table = nagInfo();
    for (int n = 1; n <= LastNag; ++n) {
        // Without the hasSymbol() test, symbol() would return the description and words would
        // match too.
        if (table.at(n).hasSymbol() && table.at(n).symbol() == text)
            return Nag(n);
    }
    return NullNag;
}

// Adds typed text to the buffer and returns the NAG it stands for so far, or NullNag. "!" returns
// 1 but stays pending, since "!!" and "!?" also begin with it; a following "?" then returns 5 and
// ends the entry. A caller may thus get two results for one shortcut; passed to addNag, the second
// replaces the first, as both belong to one group.
Nag NagSet::appendKeyboardEntry(const QString &text)
{
    m_keyboardEntry += text;
    Nag result = shortcuts().value(m_keyboardEntry, NullNag);
    const int prefixes = prefixCount(m_keyboardEntry);
    // A single candidate is completed early: "[" can only become "[]", so it returns 7 at once.
    // "(" has two candidates and returns NullNag until the next key.
    if (result == NullNag && prefixes == 1) {
        for (auto it = shortcuts().constBegin(); it != shortcuts().constEnd(); ++it) {
            if (it.key().startsWith(m_keyboardEntry)) {
                result = it.value();
                break;
            }
        }
    }
    // Either the shortcut is settled or nothing begins with this text, so the next key starts
    // afresh. This must follow the lookups above, which still read the buffer.
    if (prefixes <= 1)
        m_keyboardEntry = QString();
    return result;
}

// Reads the pending entry without changing it, for instance 1 while "!" waits for another key.
// Once an entry has been settled the buffer is empty and the result is NullNag.
Nag NagSet::fromKeyboardEntry()
{
    return shortcuts().value(m_keyboardEntry, NullNag);
}

// Drops a half-typed shortcut; otherwise it would be put in front of whatever is typed next.
void NagSet::clearKeyboardEntry()
{
    m_keyboardEntry = QString();
}

// A key equal to the text counts as well: "=" gives 2, for "=" and "=+". Empty text matches every
// key.
int NagSet::prefixCount(const QString &text)
{
    int count = 0;
    for (auto it = shortcuts().constBegin(); it != shortcuts().constEnd(); ++it)
        count += it.key().startsWith(text);
    return count;
}

// The table is built at the first call and then shared by reference; C++ guarantees that the
// static is initialised once even if threads race for it.
const QList<NagSet::NagInfo> &NagSet::nagInfo()
{
    static const QList<NagInfo> table = defaultNags();
    return table;
}

// Must return a reference to the one map: the loops take constBegin() and constEnd() from separate
// calls, and iterators of two copies could not be compared.
const QMap<QString, Nag> &NagSet::shortcuts()
{
    static const QMap<QString, Nag> table = defaultShortcuts();
    return table;
}

// Keys use characters found on a keyboard, so they may differ from the glyph shown: "+/-" stands
// for 16. A new key can change how others behave: adding one that begins with "N" would leave "N"
// pending instead of finishing at once.
QMap<QString, Nag> NagSet::defaultShortcuts()
{
    return {
        {QStringLiteral("!"), Nag(1)},
        {QStringLiteral("?"), Nag(2)},
        {QStringLiteral("!!"), Nag(3)},
        {QStringLiteral("??"), Nag(4)},
        {QStringLiteral("!?"), Nag(5)},
        {QStringLiteral("?!"), Nag(6)},
        {QStringLiteral("[]"), Nag(7)},
        {QStringLiteral("="), Nag(10)},
        {QStringLiteral("+="), Nag(14)},
        {QStringLiteral("=+"), Nag(15)},
        {QStringLiteral("+/-"), Nag(16)},
        {QStringLiteral("-/+"), Nag(17)},
        {QStringLiteral("+-"), Nag(18)},
        {QStringLiteral("-+"), Nag(19)},
        {QStringLiteral("(.)"), Nag(22)},
        {QStringLiteral("~="), Nag(44)},
        {QStringLiteral("~"), Nag(13)},
        {QStringLiteral("N"), Nag(146)},
        {QStringLiteral("(+)"), Nag(138)},
        {QStringLiteral("^"), Nag(40)},
        {QStringLiteral(">"), Nag(36)},
        {QStringLiteral("<>"), Nag(132)},
    };
}

// Marks the literal for Qt's translation tools and leaves it unchanged. The context has to match
// the one passed to translate() in description(), or the translation is not found.
#define NAG_TEXT(text) QT_TRANSLATE_NOOP("NagSet", text)

// Starts with 256 blank entries and fills slots by number, so the order of the calls below does
// not matter. A code left out has neither symbol nor description.
QList<NagSet::NagInfo> NagSet::defaultNags()
{
    QList<NagInfo> table(NagTableSize);
    const auto symbol = [&table](int n, const char16_t *glyph, const char *description) {
        table[n] = NagInfo(QString::fromUtf16(glyph), description);
    };
    const auto text = [&table](int n, const char *description) { table[n] = NagInfo(description); };

    symbol(1, u"!", NAG_TEXT("Good move"));
    symbol(2, u"?", NAG_TEXT("Poor move"));
    symbol(3, u"!!", NAG_TEXT("Very good move"));
    symbol(4, u"??", NAG_TEXT("Very poor move"));
    symbol(5, u"!?", NAG_TEXT("Speculative move"));
    symbol(6, u"?!", NAG_TEXT("Questionable move"));
    symbol(7, u"\u25A1", NAG_TEXT("Only move"));
    symbol(8, u"\u25A1", NAG_TEXT("Only move"));
    symbol(9, u"??", NAG_TEXT("Very poor move"));
    symbol(10, u"=", NAG_TEXT("Equal position"));
    symbol(11, u"=", NAG_TEXT("Equal position"));
    symbol(13, u"\u221E", NAG_TEXT("Unclear position"));
    symbol(14, u"+=", NAG_TEXT("White has a slight advantage"));
    symbol(15, u"=+", NAG_TEXT("Black has a slight advantage"));
    symbol(16, u"\u00B1", NAG_TEXT("White has a moderate advantage"));
    symbol(17, u"\u2213", NAG_TEXT("Black has a moderate advantage"));
    symbol(18, u"+-", NAG_TEXT("White has a decisive advantage"));
    symbol(19, u"-+", NAG_TEXT("Black has a decisive advantage"));
    symbol(20, u"+-", NAG_TEXT("White has a decisive advantage"));
    symbol(21, u"-+", NAG_TEXT("Black has a decisive advantage"));
    symbol(22, u"\u2A00", NAG_TEXT("Zugzwang"));
    symbol(23, u"\u2A00", NAG_TEXT("Zugzwang"));
    // Entries made with text() have no glyph: toString prints the whole description, and
    // fromString cannot find them.
    text(24, NAG_TEXT("White has a slight space advantage"));
    text(25, NAG_TEXT("Black has a slight space advantage"));
    text(26, NAG_TEXT("White has a moderate space advantage"));
    text(27, NAG_TEXT("Black has a moderate space advantage"));
    text(28, NAG_TEXT("White has a decisive space advantage"));
    text(29, NAG_TEXT("Black has a decisive space advantage"));
    text(30, NAG_TEXT("White has a slight time advantage"));
    text(31, NAG_TEXT("Black has a slight time advantage"));
    text(32, NAG_TEXT("White has a moderate time advantage"));
    text(33, NAG_TEXT("Black has a moderate time advantage"));
    text(34, NAG_TEXT("White has a decisive time advantage"));
    text(35, NAG_TEXT("Black has a decisive time advantage"));
    symbol(36, u"\u2192", NAG_TEXT("With initiative"));
    symbol(37, u"\u2192", NAG_TEXT("With initiative"));
    symbol(38, u"\u2192", NAG_TEXT("With a lasting initiative"));
    symbol(39, u"\u2192", NAG_TEXT("With a lasting initiative"));
    symbol(40, u"\u2191", NAG_TEXT("With attack"));
    symbol(41, u"\u2191", NAG_TEXT("With attack"));
    text(42, NAG_TEXT("White has insufficient compensation"));
    text(43, NAG_TEXT("Black has insufficient compensation"));
    // This glyph serves 44 to 47. Both fromString and the "~=" shortcut lead to 44, so the other
    // three have to be set by number.
    symbol(44, u"\u221E=", NAG_TEXT("With compensation"));
    symbol(45, u"\u221E=", NAG_TEXT("With compensation"));
    symbol(46, u"\u221E=", NAG_TEXT("White has more than adequate compensation"));
    symbol(47, u"\u221E=", NAG_TEXT("Black has more than adequate compensation"));
    text(48, NAG_TEXT("White has a slight center control advantage"));
    text(49, NAG_TEXT("Black has a slight center control advantage"));
    text(50, NAG_TEXT("White has a moderate center control advantage"));
    text(51, NAG_TEXT("Black has a moderate center control advantage"));
    text(52, NAG_TEXT("White has a decisive center control advantage"));
    text(53, NAG_TEXT("Black has a decisive center control advantage"));
    text(54, NAG_TEXT("White has a slight kingside control advantage"));
    text(55, NAG_TEXT("Black has a slight kingside control advantage"));
    text(56, NAG_TEXT("White has a moderate kingside control advantage"));
    text(57, NAG_TEXT("Black has a moderate kingside control advantage"));
    text(58, NAG_TEXT("White has a decisive kingside control advantage"));
    text(60, NAG_TEXT("White has a slight queenside control advantage"));
    text(61, NAG_TEXT("Black has a slight queenside control advantage"));
    text(62, NAG_TEXT("White has a moderate queenside control advantage"));
    text(63, NAG_TEXT("Black has a moderate queenside control advantage"));
    text(64, NAG_TEXT("White has a decisive queenside control advantage"));
    text(65, NAG_TEXT("Black has a decisive queenside control advantage"));
    text(66, NAG_TEXT("White has a vulnerable first rank"));
    text(67, NAG_TEXT("Black has a vulnerable last rank"));
    text(68, NAG_TEXT("White has a well protected first rank"));
    text(69, NAG_TEXT("Black has a well protected last rank"));
    text(70, NAG_TEXT("White has a poorly protected king"));
    text(71, NAG_TEXT("Black has a poorly protected king"));
    text(72, NAG_TEXT("White has a well protected king"));
    text(73, NAG_TEXT("Black has a well protected king"));
    text(74, NAG_TEXT("White has a poorly placed king"));
    text(75, NAG_TEXT("Black has a poorly placed king"));
    text(76, NAG_TEXT("White has a well placed king"));
    text(77, NAG_TEXT("Black has a well placed king"));
    text(78, NAG_TEXT("White has a very weak pawn structure"));
    text(79, NAG_TEXT("Black has a very weak pawn structure"));
    text(80, NAG_TEXT("White has a moderately weak pawn structure"));
    text(81, NAG_TEXT("Black has a moderately weak pawn structure"));
    text(82, NAG_TEXT("White has a moderately strong pawn structure"));
    text(83, NAG_TEXT("Black has a moderately strong pawn structure"));
    text(84, NAG_TEXT("White has a very strong pawn structure"));
    text(85, NAG_TEXT("Black has a very strong pawn structure"));
    text(86, NAG_TEXT("White has poor knight placement"));
    text(87, NAG_TEXT("Black has poor knight placement"));
    text(88, NAG_TEXT("White has good knight placement"));
    text(89, NAG_TEXT("Black has good knight placement"));
    text(90, NAG_TEXT("White has poor bishop placement"));
    text(91, NAG_TEXT("Black has poor bishop placement"));
    text(92, NAG_TEXT("White has good bishop placement"));
    text(93, NAG_TEXT("Black has good bishop placement"));
    text(94, NAG_TEXT("White has poor rook placement"));
    text(95, NAG_TEXT("Black has poor rook placement"));
    text(96, NAG_TEXT("White has good rook placement"));
    text(97, NAG_TEXT("Black has good rook placement"));
    text(98, NAG_TEXT("White has poor queen placement"));
    text(99, NAG_TEXT("Black has poor queen placement"));
    text(100, NAG_TEXT("White has good queen placement"));
    text(101, NAG_TEXT("Black has good queen placement"));
    text(102, NAG_TEXT("White has poor piece coordination"));
    text(103, NAG_TEXT("Black has poor piece coordination"));
    text(104, NAG_TEXT("White has good piece coordination"));
    text(105, NAG_TEXT("Black has good piece coordination"));
    text(106, NAG_TEXT("White has played the opening very poorly"));
    text(107, NAG_TEXT("Black has played the opening very poorly"));
    text(108, NAG_TEXT("White has played the opening poorly"));
    text(109, NAG_TEXT("Black has played the opening poorly"));
    text(110, NAG_TEXT("White has played the opening well"));
    text(111, NAG_TEXT("Black has played the opening well"));
    text(112, NAG_TEXT("White has played the opening very well"));
    text(113, NAG_TEXT("Black has played the opening very well"));
    text(114, NAG_TEXT("White has played the middlegame very poorly"));
    text(115, NAG_TEXT("Black has played the middlegame very poorly"));
    text(116, NAG_TEXT("White has played the middlegame poorly"));
    text(117, NAG_TEXT("Black has played the middlegame poorly"));
    text(118, NAG_TEXT("White has played the middlegame well"));
    text(119, NAG_TEXT("Black has played the middlegame well"));
    text(120, NAG_TEXT("White has played the middlegame very well"));
    text(121, NAG_TEXT("Black has played the middlegame very well"));
    text(122, NAG_TEXT("White has played the ending very poorly"));
    text(123, NAG_TEXT("Black has played the ending very poorly"));
    text(124, NAG_TEXT("White has played the ending poorly"));
    text(125, NAG_TEXT("Black has played the ending poorly"));
    text(126, NAG_TEXT("White has played the ending well"));
    text(127, NAG_TEXT("Black has played the ending well"));
    text(128, NAG_TEXT("White has played the ending very well"));
    text(129, NAG_TEXT("Black has played the ending very well"));
    // Shared by 130 to 135: fromString gives 130 for the glyph, while the "<>" shortcut gives 132.
    symbol(130, u"\u21C4", NAG_TEXT("With slight counterplay"));
    symbol(131, u"\u21C4", NAG_TEXT("With slight counterplay"));
    symbol(132, u"\u21C4", NAG_TEXT("With counterplay"));
    symbol(133, u"\u21C4", NAG_TEXT("With counterplay"));
    symbol(134, u"\u21C4", NAG_TEXT("With decisive counterplay"));
    symbol(135, u"\u21C4", NAG_TEXT("With decisive counterplay"));
    // Shared by 136 to 139: fromString gives 136, while the "(+)" shortcut gives 138.
    symbol(136, u"\u2A01", NAG_TEXT("Time pressure"));
    symbol(137, u"\u2A01", NAG_TEXT("Time pressure"));
    symbol(138, u"\u2A01", NAG_TEXT("Time"));
    symbol(139, u"\u2A01", NAG_TEXT("Time"));
    symbol(140, u"\u25B3", NAG_TEXT("With the idea"));
    text(141, NAG_TEXT("Aimed against"));
    symbol(142, u"\u2313", NAG_TEXT("Better was"));
    text(143, NAG_TEXT("Worse was"));
    text(144, NAG_TEXT("Equivalent was"));
    symbol(145, u"RR", NAG_TEXT("Editors remark"));
    // toString gives this code a group of its own, between the move and the position assessments.
    symbol(146, u"N", NAG_TEXT("Novelty"));
    symbol(147, u"\u00D7", NAG_TEXT("Weak point"));
    text(148, NAG_TEXT("Endgame"));
    text(149, NAG_TEXT("Line"));
    text(150, NAG_TEXT("Diagonal"));
    text(151, NAG_TEXT("White has a pair of bishops"));
    text(152, NAG_TEXT("Black has a pair of bishops"));
    text(153, NAG_TEXT("Bishops of opposite color"));
    text(154, NAG_TEXT("Bishops of same color"));
    return table;
}

#undef NAG_TEXT
