// The UCI engines known to the application, kept in the settings store under the group
// "Engines", one numbered sub-group per engine. Once per program version the engine builds
// delivered with the program are added to it.
#pragma once

#include "enginedata.h"

#include <QList>
#include <QString>

class EngineList : public QList<EngineData>
{
public:
    static const QString settingsGroup;
    // The version stamp that says the shipped 15.4 builds have been added.
    static constexpr int shippedVersionStamp = 15400;

    // Reads every numbered sub-group in order. When the numbers and the list's indices disagree
    // (a gap, or a record without executable that was dropped), the list is written back
    // compactly, so that index i names group i again.
    void restore(const QString &group);
    void save(const QString &group) const;
    int indexOf(const QString &label) const;
    int indexOfExecutable(const QString &path) const;
    void autoAdd();
    bool autoAdd(const QString &label, const QString &path);
    EngineData merge(const EngineData &data) const;

    static QList<QString> readEngineNames();
    static QList<QString> engineNames() { return readEngineNames(); }
    static QString engineName(int index);
    static QList<QString> installedEngines();
    static QString torvexEnginePath(const QString &version, bool deep);

private:
    void autoAddNew(const QString &version);
    void autoAddOld();
};
