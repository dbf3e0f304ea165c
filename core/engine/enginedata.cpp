/*
 * Holds one engine's record in memory and converts it to and from its settings group. Values live
 * in two places: m_options has the options known for the engine, with their current values, and
 * m_configured has values waiting under a bare option name. restore fills m_configured from the
 * stored keys, setOptionValue drops a name from it once the option itself takes the value, and
 * configuredOptions joins both. Values named by hasDefaultValue belong to the program settings:
 * restoreCommonOptions puts them in and save leaves them out.
 */
#include "enginedata.h"

#include "configuration.h"
#include "enginelist.h"
#include "services.h"

#include <QFileInfo>
#include <QSettings>

namespace {

const QString optionPrefix = QStringLiteral("Option");
const QString eloOption = QStringLiteral("UCI_Elo");
const QString limitOption = QStringLiteral("UCI_LimitStrength");

} // namespace

void EngineData::setLabel(const QString &label)
{
    // An own name cut from the label (a shipped engine not yet run) is kept before the label
    // changes, so that a renamed engine keeps its own name and a rename to nothing brings it back.
    if (m_originalName.isEmpty() && !m_label.isEmpty())
        m_originalName = originalName();
    if (label.isEmpty()) {
        m_label = originalName();
        return;
    }
    m_label = label;
    // The text is not empty here, so a first character exists: "engine 3" is kept as "Engine 3".
    // EngineList::indexOf compares labels with letter case, so a lookup needs this form.
    m_label[0] = m_label.at(0).toUpper();
}

void EngineData::setOriginalName(const QString &name)
{
    // Set before setLabel runs, which then finds an own name and derives none from the label. It
    // also makes the order in which restore meets "Name" and "OriginalName" irrelevant: a label
    // already set stays, and one filled in here is replaced by a later setLabel.
    m_originalName = name;
    if (m_label.isEmpty())
        setLabel(name);
}

QString EngineData::originalName() const
{
    if (!m_originalName.isEmpty())
        return m_originalName;
    // A label such as "Engine 3.1 (64 bit)" is cut after its version number.
    bool afterSpace = false;
    // In "Engine 3.1 (64 bit)" the space at index 6 sets afterSpace, the 3 sets numbered, and the
    // space at index 10 ends the name as "Engine 3.1". Digits in the first word do not count, so
    // "Engine2 Pro" is returned whole.
    bool numbered = false;
    for (qsizetype i = 0; i < m_label.size(); ++i) {
        const QChar c = m_label.at(i);
        if (c.isSpace()) {
            if (numbered)
                return m_label.left(i);
            afterSpace = true;
        } else if (afterSpace && c.isDigit()) {
            numbered = true;
        }
    }
    return m_label;
}

bool EngineData::labelContainsOriginalName() const
{
    // Without a stored own name the derived one is the beginning of the label itself, so the
    // answer is then true.
    return m_label.contains(originalName(), Qt::CaseInsensitive);
}

QString EngineData::directory() const
{
    // canonicalPath resolves symbolic links and gives an empty text when the file does not exist.
    return QFileInfo(m_executable).canonicalPath();
}

void EngineData::addOption(const EngineOption &option)
{
    // EngineOption::fromUciString returns an invalid option for a line it cannot use, so its
    // result can be passed in unchecked. A second option of the same name replaces the first.
    if (option.isValid())
        m_options.insert(option.name(), option);
}

QVariant EngineData::optionValue(const QString &name, const QVariant &fallback) const
{
    const auto found = m_options.constFind(name);
    return found == m_options.cend() ? fallback : found->current();
}

QVariant EngineData::currentValue(const QString &name) const
{
    const auto found = m_options.constFind(name);
    if (found == m_options.cend())
        return {};
    return found->isDefault() ? found->defaultValue() : found->current();
}

QVariant EngineData::configuredOptionValue(const QString &name) const
{
    // A waiting value wins over the option's own, so one set by keepOptionValue is reported even
    // when the option is known and holds something else.
    const auto found = m_configured.constFind(name);
    return found == m_configured.cend() ? currentValue(name) : found.value();
}

bool EngineData::setOptionValue(const QString &name, const QVariant &value)
{
    const auto found = m_options.find(name);
    if (found == m_options.end()) {
        m_configured.insert(name, value);
        return false;
    }
    // The option carries the value from here on; an entry left behind would still override it in
    // configuredOptionValue.
    m_configured.remove(name);
    return found->setCurrent(value);
}

QMap<QString, QVariant> EngineData::configuredOptions() const
{
    // Waiting values come first, so a visible option moved off its default replaces an entry of
    // the same name. A Hash changed from 16 to 256 is added here only while useDefaults is off,
    // because otherwise hasDefaultValue claims it.
    QMap<QString, QVariant> values = m_configured;
    for (const EngineOption &option : m_options) {
        if (!option.isDefault() && option.isVisible() && !hasDefaultValue(option.name()))
            values.insert(option.name(), option.current());
    }
    return values;
}

void EngineData::convertToPending()
{
    // The values must be collected before the options are cleared, since the chosen ones are read
    // from them. Afterwards hasOption and supportsFeature answer false until options are added
    // again.
    m_configured = configuredOptions();
    m_options.clear();
}

QString EngineData::threadOption() const
{
    for (const QString &name : EngineOption::threadOptions()) {
        if (m_options.contains(name))
            return name;
    }
    return {};
}

bool EngineData::supportsFeature(Feature feature) const
{
    switch (feature) {
    case StrengthLimit:
        return m_options.contains(limitOption) && m_options.contains(eloOption);
    case NalimovTablebases:
        return m_options.contains(QStringLiteral("NalimovPath"));
    case Pondering:
        return m_options.contains(QStringLiteral("Ponder"));
    case SyzygyTablebases:
        return m_options.contains(QStringLiteral("SyzygyPath"));
    case ThreadCount:
        return !threadOption().isEmpty();
    case MultipleLines:
        return m_options.contains(QStringLiteral("MultiPV"));
    case Zerez960:
        // The protocol's own name of the option.
        return m_options.contains(QStringLiteral("UCI_Chess960"));
    case WinDrawLoss:
        return m_options.contains(QStringLiteral("UCI_ShowWDL"));
    case PauseEngine:
        return m_options.contains(QStringLiteral("UCI_PauseEngine"));
    }
    return false;
}

bool EngineData::hasDefaultValue(const QString &name) const
{
    // The tablebase folders come from the program settings in any case, the cache and hash sizes
    // only while the record uses the defaults. A record with its own sizes therefore stores them.
    if (name == QLatin1String("SyzygyPath") || name == QLatin1String("NalimovPath"))
        return true;
    return m_useDefaults && (name == QLatin1String("NalimovCache") || name == QLatin1String("Hash"));
}

void EngineData::restoreCommonOptions()
{
    const Configuration *configuration = Services::configuration();
    const QString nalimovPath = configuration->textValue(Configuration::enginesTablebasePath);
    // The folders are set even when empty, so that clearing one in the program settings reaches
    // the record. For an option not yet known, setOptionValue keeps the value waiting.
    setOptionValue(QStringLiteral("NalimovPath"), nalimovPath);
    setOptionValue(QStringLiteral("SyzygyPath"), configuration->textValue(Configuration::enginesSyzygyPath));
    if (!m_useDefaults)
        return;
    // The cache size is passed on only together with a Nalimov folder, and a hash of 0 or less
    // leaves the record's value as it is.
    if (!nalimovPath.isEmpty())
        setOptionValue(
            QStringLiteral("NalimovCache"), configuration->intValue(Configuration::enginesTablebaseCache));
    const int hash = configuration->intValue(Configuration::enginesHash);
    if (hash > 0)
        setOptionValue(QStringLiteral("Hash"), hash);
}

void EngineData::save(const QString &group) const
{
    QSettings settings;
    // Only deviations from the defaults are written below, so the old keys must go first;
    // otherwise an option set back to its default would return with its former value.
    settings.remove(group);
    settings.beginGroup(group);
    settings.setValue(QStringLiteral("Name"), m_label);
    settings.setValue(QStringLiteral("Command"), m_executable);
    settings.setValue(QStringLiteral("OriginalName"), originalName());
    if (!m_useDefaults)
        settings.setValue(QStringLiteral("UseDefaults"), false);
    if (m_remote)
        settings.setValue(QStringLiteral("Remote"), true);
    // Both options are hidden ones that the last loop skips, so their range is kept as one text
    // such as "750-3000", from which restore builds them again.
    if (supportsFeature(StrengthLimit)) {
        const EngineOption elo = m_options.value(eloOption);
        settings.setValue(QStringLiteral("EloLimit"), QStringLiteral("%1-%2").arg(elo.minimum()).arg(elo.maximum()));
    }
    // Written before the options, so that an option's own value replaces a waiting one of the same
    // name, as in configuredOptions.
    for (auto it = m_configured.cbegin(); it != m_configured.cend(); ++it) {
        if (!hasDefaultValue(it.key()))
            settings.setValue(optionPrefix + escapeKey(it.key()), it.value());
    }
    for (const EngineOption &option : m_options) {
        if (option.isVisible() && !option.isDefault() && !hasDefaultValue(option.name()))
            settings.setValue(optionPrefix + escapeKey(option.name()), option.current());
    }
}

void EngineData::save() const
{
    // The record does not know its own index. It is looked up by label in a freshly read list,
    // whose restore may renumber the groups, and nothing is written when no stored record bears
    // the label.
    EngineList list;
    list.restore(EngineList::settingsGroup);
    const int index = list.indexOf(m_label);
    if (index >= 0)
        save(QStringLiteral("%1/%2").arg(EngineList::settingsGroup).arg(index));
}

void EngineData::restore(const QString &group)
{
    *this = EngineData();
    QSettings settings;
    settings.beginGroup(group);
    for (const QString &key : settings.childKeys()) {
        const QVariant value = settings.value(key);
        if (key == QLatin1String("Command")) {
            m_executable = value.toString();
        } else if (key == QLatin1String("Name")) {
            setLabel(value.toString());
        } else if (key.startsWith(QLatin1String("OriginalName"))) {
            setOriginalName(value.toString());
        } else if (key == QLatin1String("Remote")) {
            m_remote = value.toBool();
        } else if (key == QLatin1String("UseDefaults")) {
            m_useDefaults = value.toBool();
        } else if (key.startsWith(optionPrefix)) {
            // The options are not known at this point, so the values wait under their names with
            // the key escaping undone.
            m_configured.insert(unescapeKey(key.mid(optionPrefix.size())), value);
        } else if (key == QLatin1String("EloLimit")) {
            // The strength limit is offered before the engine was ever probed.
            const QString limits = value.toString();
            // "750-3000" is split at index 3 into 750 and 3000. Without a dash the maximum is 0,
            // and a part that is no number also reads as 0, so the test below ignores such a text.
            const qsizetype dash = limits.indexOf(QLatin1Char('-'));
            const int minimum = limits.left(dash).toInt();
            const int maximum = dash < 0 ? 0 : limits.mid(dash + 1).toInt();
            if (minimum != 0 && minimum < maximum) {
                addOption(EngineOption::fromUciString(
                    QStringLiteral("option name %1 type check default false").arg(limitOption)));
                // The default is the upper end, so with 750 and 3000 the value starts at 3000
                // while the check option starts as false.
                addOption(EngineOption::fromUciString(QStringLiteral("option name %1 type spin min %2 max %3 default %4")
                        .arg(eloOption)
                        .arg(minimum)
                        .arg(maximum)
                        .arg(maximum)));
            }
        }
    }
}

void EngineData::restore(int index)
{
    restore(QStringLiteral("%1/%2").arg(EngineList::settingsGroup).arg(index));
}

void EngineData::merge(const EngineData &other)
{
    m_label = other.m_label;
    const QMap<QString, QVariant> values = other.configuredOptions();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // Options this record lacks are passed over; setOptionValue alone would leave their values
        // waiting in m_configured.
        if (hasOption(it.key()))
            setOptionValue(it.key(), it.value());
    }
}

void EngineData::appendInfoString(const QString &text)
{
    m_infoStrings.append(text);
    if (m_infoStrings.size() > maxInfoStrings)
        m_infoStrings.removeFirst();
}

bool EngineData::operator==(const EngineData &other) const
{
    // Only this record's options are walked, so an option that just the other record has does not
    // affect the result.
    for (auto it = m_options.cbegin(); it != m_options.cend(); ++it) {
        // An option the other record lacks has an empty value there.
        const auto there = other.m_options.constFind(it.key());
        const bool same = there == other.m_options.cend() ? it->current().toString().isEmpty()
                                                           : it->current() == there->current();
        if (!same)
            return false;
    }
    return true;
}

QString EngineData::escapeKey(QString name)
{
    // QSettings takes "/" as a group separator. An option "Book/File" would end up in a sub-group
    // "OptionBook" and be missed by childKeys in restore, so its key is "OptionBook%2FFile".
    return name.replace(QLatin1Char('/'), QLatin1String("%2F"));
}

QString EngineData::unescapeKey(QString key)
{
    return key.replace(QLatin1String("%2F"), QLatin1String("/"));
}
