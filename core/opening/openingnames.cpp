/*
 * Fills one shared map from normalised opening names to their written form and code, then answers
 * exact and fragment look-ups from it. Stored names and typed text go through the same
 * normalisation, without which they would not meet.
 */
#include "openingnames.h"

#include "ecorange.h"

#include <QMutex>
#include <QRegularExpression>

namespace {

QMutex s_fillLock;

void readNames(const QString &path, QMap<QString, OpeningNames::Opening> &openings)
{
    EcoRange list;
    list.readEco(path);
    for (int i = 0; i < list.size(); ++i) {
        // Names with the same normal form share a key, and the later one replaces the earlier.
        if (!list.name(i).isEmpty())
            openings.insert(OpeningNames::normalizeName(list.name(i)),
                OpeningNames::Opening {list.name(i), list.range(i)});
    }
}

} // namespace

QMap<QString, OpeningNames::Opening> &OpeningNames::openings()
{
    static QMap<QString, Opening> table;
    return table;
}

OpeningNames::OpeningNames()
{
    initialize(QStringLiteral(":data"));
}

void OpeningNames::initialize(const QString &root)
{
    // Taken before the test, so that a second thread waits for a complete table instead of finding
    // a half-filled one.
    QMutexLocker locker(&s_fillLock);
    if (!openings().isEmpty())
        return;
    readNames(QStringLiteral("%1/eco/%2.txt").arg(root, QStringLiteral("white")), openings());
    readNames(QStringLiteral("%1/eco/%2.txt").arg(root, QStringLiteral("black")), openings());
}

QString OpeningNames::eco(const QString &name) const
{
    // An unknown name yields a default Opening, whose code is empty.
    return openings().value(normalizeName(name)).eco;
}

QStringList OpeningNames::matchingValues(const QString &text) const
{
    const QString fragment = normalizeName(text);
    const QString afterBlank = QLatin1Char(' ') + fragment;
    QStringList names;
    // An empty fragment matches every name.
    for (auto it = openings().cbegin(); it != openings().cend(); ++it) {
        if (it.key().startsWith(fragment) || it.key().contains(afterBlank))
            names.append(it.value().name);
    }
    return names;
}

QString OpeningNames::normalizeName(const QString &name)
{
    static const QRegularExpression dropped(QStringLiteral("[^a-zA-Z-\\s]"));
    // Decomposition must precede the removal: "ü" becomes "u" and a mark, and only the mark is
    // dropped.
    return name.toLower().normalized(QString::NormalizationForm_KD).remove(dropped);
}
