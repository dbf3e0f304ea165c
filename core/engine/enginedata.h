// Everything the application knows about one UCI engine of the engine list: the label the user
// sees, the name and author the engine reports, the executable, a few flags, the options the
// engine announced and the values chosen for them. Records are kept in the settings store, one
// group per engine ("Engines/%1" with the list index).
#pragma once

#include "engineoption.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariant>

class EngineData
{
public:
    enum Feature {
        StrengthLimit = 0,
        NalimovTablebases = 1,
        Pondering = 2,
        SyzygyTablebases = 3,
        ThreadCount = 4,
        MultipleLines = 5,
        Zerez960 = 6,
        WinDrawLoss = 7,
        PauseEngine = 8,
    };

    static constexpr int maxInfoStrings = 10;
    // A probe ends after this long in all, whatever the engine keeps printing.
    static constexpr int probeTimeLimitMs = 15000;
    // ... and after this long without a line.
    static constexpr int probeSilenceMs = 10000;

    EngineData() = default;

    bool isValid() const { return !m_executable.isEmpty(); }

    void setLabel(const QString &label);
    QString label() const { return m_label; }
    void setOriginalName(const QString &name);
    QString originalName() const;
    bool labelContainsOriginalName() const;
    void setAuthor(const QString &author) { m_author = author; }
    QString author() const { return m_author; }
    void setExecutable(const QString &path) { m_executable = path; }
    QString executable() const { return m_executable; }
    QString directory() const;

    QList<QString> optionNames() const { return m_options.keys(); }
    bool hasOption(const QString &name) const { return m_options.contains(name); }
    EngineOption option(const QString &name) const { return m_options.value(name); }
    void addOption(const EngineOption &option);
    QVariant optionValue(const QString &name, const QVariant &fallback = QVariant()) const;
    QVariant currentValue(const QString &name) const;
    QVariant configuredOptionValue(const QString &name) const;
    // True when a known option's value changed; values of unknown options are kept for later.
    bool setOptionValue(const QString &name, const QVariant &value);
    // A value sent at every start of the engine, also for an option that the lists do not show and
    // that the sessions otherwise set themselves (a strength limit asked for on a command line).
    void keepOptionValue(const QString &name, const QVariant &value) { m_configured.insert(name, value); }
    QMap<QString, QVariant> configuredOptions() const;
    void convertToPending();
    QString threadOption() const;
    bool supportsFeature(Feature feature) const;
    // Options whose values come from the program settings and are not stored with the record.
    bool hasDefaultValue(const QString &name) const;

    bool useDefaults() const { return m_useDefaults; }
    void setUseDefaults(bool on) { m_useDefaults = on; }
    bool isRemote() const { return m_remote; }
    void setRemote(bool on) { m_remote = on; }
    bool optionsRetrieved() const { return m_optionsRetrieved; }

    void restoreCommonOptions();
    // Runs the engine once to learn its name, author and options; true when it named itself.
    bool retrieveOptionList();
    void detectEngine(const QString &executable);

    void save(const QString &group) const;
    void save() const;
    void restore(const QString &group);
    void restore(int index);
    void merge(const EngineData &other);

    void appendInfoString(const QString &text);
    QList<QString> infoStrings() const { return m_infoStrings; }

    // Every option of this record has the same current value in the other, where an option
    // the other lacks counts as an empty value.
    bool operator==(const EngineData &other) const;

    static QString escapeKey(QString name);
    static QString unescapeKey(QString key);
    // Test hook: a shorter time limit of the probe; 0 restores probeTimeLimitMs.
    static void setProbeTimeLimit(int ms);

private:
    void handleProbeLine(const QString &line);

    QString m_label;
    QString m_originalName;
    QString m_executable;
    QString m_author;
    bool m_useDefaults = true;
    bool m_optionsRetrieved = false;
    bool m_remote = false;
    QMap<QString, EngineOption> m_options;
    QMap<QString, QVariant> m_configured;
    QList<QString> m_infoStrings;
};
