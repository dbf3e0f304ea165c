/*
 * Loads and saves the list of engine records and adds the shipped engine builds to it. The list
 * index doubles as the number of the settings group, and restore and save keep the two in step.
 * autoAdd compares a stored version stamp with the current one and hands each candidate path to
 * the two-argument autoAdd, which writes a group and reads it back as a record. The static name
 * functions work on the settings directly, without a list from the caller.
 */
#include "enginelist.h"

#include "configuration.h"
#include "paths.h"
#include "services.h"

#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <array>

const QString EngineList::settingsGroup = QStringLiteral("Engines");

namespace {

// The previous major version's engines, installed outside the program's folder: a label and a
// path each, multi-threaded build first. None exist on this platform.
struct OldEngine
{
    const char *label;
    const char *path;
    bool deep;
};
constexpr std::array<OldEngine, 0> oldEngines {};

const QString oldVersion = QStringLiteral("14.0");

// The numbered sub-groups of a group, in numeric order.
QList<int> numberedGroups(const QString &group)
{
    QSettings settings;
    settings.beginGroup(group);
    QList<int> numbers;
    for (const QString &name : settings.childGroups()) {
        bool ok = false;
        const int number = name.toInt(&ok);
        // The comparison with the number's own text rejects names such as "07", which would
        // otherwise read as 7 and point to a different group.
        if (ok && number >= 0 && name == QString::number(number))
            numbers.append(number);
    }
    // As text "10" sorts before "2", so the numbers are sorted as integers to keep the engines in
    // list order.
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// One name per record of the engine list in the settings.
QList<QString> storedNames(QString (*name)(const EngineData &))
{
    // The settings are read anew at each call, and restore may write them back when the numbering
    // has gaps.
    EngineList list;
    list.restore(EngineList::settingsGroup);
    QList<QString> names;
    names.reserve(list.size());
    for (const EngineData &record : std::as_const(list))
        names.append(name(record));
    return names;
}

QString shippedEnginePath(const QString &version, bool deep)
{
    return Paths::engineDirectory()
        + QStringLiteral("/%1Torvex%2-engine%3").arg(deep ? QStringLiteral("Deep") : QString(), version, QString());
}

} // namespace

void EngineList::restore(const QString &group)
{
    clear();
    bool compact = true;
    for (const int number : numberedGroups(group)) {
        EngineData record;
        record.restore(QStringLiteral("%1/%2").arg(group).arg(number));
        if (!record.isValid()) {
            compact = false;
            continue;
        }
        // With groups 0, 2 and 3, group 0 meets size 0, but group 2 meets size 1 and clears the
        // flag. The records end up at 0, 1 and 2.
        if (number != size())
            compact = false;
        append(record);
    }
    // The records are all in memory by now, so save can delete their groups before writing them
    // again.
    if (!compact)
        save(group);
}

void EngineList::save(const QString &group) const
{
    // Only the numbered records: the group also holds settings of all engines
    // (hash, tablebase folders) that must survive a save of the list.
    QSettings settings;
    // Deleting the old numbers first matters when the list has become shorter: groups past its new
    // end would otherwise come back at the next restore.
    for (const int number : numberedGroups(group))
        settings.remove(QStringLiteral("%1/%2").arg(group).arg(number));
    for (qsizetype i = 0; i < size(); ++i)
        at(i).save(QStringLiteral("%1/%2").arg(group).arg(i));
}

int EngineList::indexOf(const QString &label) const
{
    for (qsizetype i = 0; i < size(); ++i) {
        if (at(i).label() == label)
            return int(i);
    }
    return -1;
}

int EngineList::indexOfExecutable(const QString &path) const
{
    // Only the argument is made canonical. A record is found only if its stored path already has
    // that form, as the paths added by autoAdd do.
    const QString canonical = Paths::canonical(path);
    for (qsizetype i = 0; i < size(); ++i) {
        if (at(i).executable() == canonical)
            return int(i);
    }
    return -1;
}

void EngineList::autoAdd()
{
    Configuration *configuration = Services::configuration();
    const int stamp = configuration->intValue(Configuration::recentTorvexVersion);
    // A stamp of 15000 adds the 15.4 builds alone, one of 14999 or less adds the 15.0 builds and
    // the old engines as well, and 15400 adds nothing.
    if (stamp < shippedVersionStamp)
        autoAddNew(QStringLiteral("15.4"));
    if (stamp <= 14999) {
        autoAddNew(QStringLiteral("15.0"));
        autoAddOld();
    }
    // Stored even when no build was found, so that the next call does not add engines again that
    // the user has since removed from the list.
    configuration->setValue(Configuration::recentTorvexVersion, shippedVersionStamp);
}

void EngineList::autoAddNew(const QString &version)
{
    autoAdd(QStringLiteral("Deep TORVEX %1").arg(version), shippedEnginePath(version, true));
    autoAdd(QStringLiteral("TORVEX %1").arg(version), shippedEnginePath(version, false));
}

void EngineList::autoAddOld()
{
    for (const OldEngine &engine : oldEngines)
        autoAdd(QString::fromUtf8(engine.label), QString::fromUtf8(engine.path));
}

bool EngineList::autoAdd(const QString &label, const QString &path)
{
    const QString canonical = Paths::canonical(path);
    if (indexOfExecutable(canonical) >= 0 || !QFileInfo::exists(canonical))
        return false;
    // This is the next free group only if the list was restored from settingsGroup before and its
    // numbering has no gaps.
    const int index = int(size());
    {
        QSettings settings;
        settings.beginGroup(QStringLiteral("%1/%2").arg(settingsGroup).arg(index));
        settings.setValue(QStringLiteral("Name"), label);
        settings.setValue(QStringLiteral("Command"), canonical);
        // The range lets the restore below create the strength limit options although the engine
        // has not run yet.
        settings.setValue(QStringLiteral("EloLimit"), QStringLiteral("750-3000"));
    }
    EngineData record;
    record.restore(index);
    append(record);
    return true;
}

EngineData EngineList::merge(const EngineData &data) const
{
    // An invalid record is the answer both for data without an executable and for an engine not in
    // the list. Otherwise the data comes back with the path as the list stores it.
    if (!data.isValid())
        return EngineData();
    const int index = indexOfExecutable(data.executable());
    if (index < 0)
        return EngineData();
    EngineData merged = data;
    merged.setExecutable(at(index).executable());
    return merged;
}

QList<QString> EngineList::readEngineNames()
{
    return storedNames([](const EngineData &record) {
        return record.label().isEmpty() ? record.originalName() : record.label();
    });
}

QString EngineList::engineName(int index)
{
    // Reads the keys of one group without loading the list, so the index must match the stored
    // numbering. An index without a group gives an empty name.
    QSettings settings;
    settings.beginGroup(QStringLiteral("%1/%2").arg(settingsGroup).arg(index));
    const QString name = settings.value(QStringLiteral("Name")).toString();
    return name.isEmpty() ? settings.value(QStringLiteral("OriginalName")).toString() : name;
}

QList<QString> EngineList::installedEngines()
{
    return storedNames([](const EngineData &record) { return record.originalName(); });
}

QString EngineList::torvexEnginePath(const QString &version, bool deep)
{
    QString path;
    // The table of old engines is empty here, so this version leaves the path empty and the result
    // is empty too.
    if (version == oldVersion) {
        for (const OldEngine &engine : oldEngines) {
            if (engine.deep == deep)
                path = QString::fromUtf8(engine.path);
        }
    } else {
        path = shippedEnginePath(version, deep);
    }
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    return Paths::canonical(path);
}
