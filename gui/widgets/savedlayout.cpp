/*
 * Builds the layout text and takes it apart again. When saving, panels and splitter states are
 * appended one by one and toString() joins them; when loading, the constructor splits the text and
 * restoreSplitter() hands out the states from the front, so splitters must be restored in the
 * order they were saved.
 */
#include "savedlayout.h"

#include <QRegularExpression>
#include <QSplitter>

SavedLayout::SavedLayout(const QString &text)
{
    // The second group admits no space, so the greedy first group ends at the last ", ":
    // "@Layout(A, B:x, 00ff,01)" gives "A, B:x" and "00ff,01". Text that does not match leaves the
    // object empty and isValid() false.
    static const QRegularExpression pattern(QStringLiteral("^@Layout\\((.*), ([a-f0-9,]*)\\)$"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return;
    m_widgets = match.captured(1).split(QStringLiteral(", "));
    for (const QString &state : match.captured(2).split(QLatin1Char(',')))
        m_splitters.append(QByteArray::fromHex(state.toLatin1()));
}

void SavedLayout::addWidget(const QWidget *panel, const QString &settings)
{
    const QString name = QString::fromLatin1(panel->metaObject()->className());
    m_widgets.append(settings.isEmpty() ? name : QStringLiteral("%1:%2").arg(name, settings));
}

void SavedLayout::saveSplitter(const QSplitter *splitter)
{
    m_splitters.append(splitter->saveState());
}

void SavedLayout::restoreSplitter(QSplitter *splitter)
{
    if (m_splitters.isEmpty())
        return;
    // The state is used up: a later toString() no longer contains it.
    const QByteArray state = m_splitters.takeFirst();
    splitter->restoreState(state);
}

QString SavedLayout::toString() const
{
    QStringList states;
    for (const QByteArray &state : m_splitters)
        states.append(QString::fromLatin1(state.toHex()));
    return QStringLiteral("@Layout(%1, %2)").arg(m_widgets.join(QStringLiteral(", ")), states.join(QLatin1Char(',')));
}
