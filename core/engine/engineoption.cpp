/*
 * Parses a UCI "option" line into a typed option and keeps its value within what the option
 * allows. fromUciString lets mapFromUciString split the text into keyword values, picks the kind
 * with detectType, and stores the range or choices before the default. Values then pass through
 * setCurrent and bounded, which give them the one type of their kind. EngineData relies on
 * isDefault and isVisible to decide which values are worth storing.
 */
#include "engineoption.h"

#include <QRegularExpression>

namespace {

const QString nameKey = QStringLiteral("name");
const QString typeKey = QStringLiteral("type");
const QString varKey = QStringLiteral("var");
const QString minKey = QStringLiteral("min");
const QString maxKey = QStringLiteral("max");
const QString defaultKey = QStringLiteral("default");

bool isKeyword(QStringView word)
{
    return word == nameKey || word == typeKey || word == varKey || word == minKey || word == maxKey
        || word == defaultKey;
}

using SpinRange = QPair<int, int>;

} // namespace

int EngineOption::minimum() const
{
    return m_type == Spin ? m_parameters.value<SpinRange>().first : 0;
}

int EngineOption::maximum() const
{
    return m_type == Spin ? m_parameters.value<SpinRange>().second : 0;
}

QStringList EngineOption::choices() const
{
    return m_type == Combo ? m_parameters.toStringList() : QStringList();
}

QVariant EngineOption::bounded(const QVariant &value) const
{
    switch (m_type) {
    case Check:
        // A text is false when empty, "0" or "false" in any letter case.
        return value.toBool();
    case Spin:
        // A text that is no number reads as 0 and is then moved into the range: with 1 to 1024,
        // "abc" gives 1 and 4096 gives 1024.
        return qBound(minimum(), value.toInt(), maximum());
    case Combo:
        // A text that is not among the choices falls back to the default instead of keeping the
        // current value.
        return choices().contains(value.toString()) ? QVariant(value.toString()) : m_defaultValue;
    case String:
    case File:
    case LogFile:
        return value.toString();
    // A button has no value. Its current and default values both stay empty, so isDefault holds
    // and EngineData does not store it.
    case Button:
    case None:
        break;
    }
    return QVariant();
}

bool EngineOption::setCurrent(const QVariant &value)
{
    const QVariant result = bounded(value);
    // The bounded value is compared, not the one passed in: at a current 1024 with that maximum,
    // setting 4096 changes nothing and returns false.
    if (result == m_current)
        return false;
    m_current = result;
    return true;
}

bool EngineOption::isVisible() const
{
    // EngineData leaves hidden options out of configuredOptions and, unless a value is waiting
    // under the name, out of the stored record.
    static const QStringList hidden = {QStringLiteral("Ponder"), QStringLiteral("MultiPV"),
        QStringLiteral("OwnBook"), QStringLiteral("SyzygyPath"), QStringLiteral("NalimovPath")};
    return !m_name.startsWith(QLatin1String("UCI_")) && !hidden.contains(m_name);
}

bool EngineOption::isEditable() const
{
    switch (m_type) {
    case None:
    case Button:
        return false;
    case Spin:
        // With equal limits there is nothing to choose, just as with a single combo choice.
        return minimum() < maximum();
    case Combo:
        return choices().size() > 1;
    default:
        return true;
    }
}

EngineOption EngineOption::fromUciString(const QString &line)
{
    if (!line.startsWith(QLatin1String("option ")))
        return {};
    // The 7 is the length of "option " with its space. For "option name Hash type spin default 16
    // min 1 max 1024" the map holds name, type, default, min and max as texts.
    const QMap<QString, QVariant> values = mapFromUciString(line.mid(7).trimmed());
    if (!values.contains(nameKey) || !values.contains(typeKey))
        return {};

    EngineOption option;
    option.m_name = values.value(nameKey).toString();
    // Map lookups are case-sensitive, and EngineData asks for "UCI_Elo", so the other spelling is
    // brought to that form before it becomes a key.
    if (option.m_name == QLatin1String("UCI_ELO"))
        option.m_name = QStringLiteral("UCI_Elo");
    option.m_type = detectType(values.value(typeKey).toString(), option.m_name);
    if (option.m_type == None)
        return {};
    if (option.m_type == Combo) {
        if (!values.contains(varKey))
            return {};
        option.m_parameters = values.value(varKey).toStringList();
    } else if (option.m_type == Spin) {
        if (!values.contains(minKey) || !values.contains(maxKey))
            return {};
        option.m_parameters = QVariant::fromValue(
            SpinRange(values.value(minKey).toString().toInt(), values.value(maxKey).toString().toInt()));
    }
    if (option.m_type != Button) {
        // The keyword alone is enough: a line ending in "default" without a word after it stores
        // an empty text and passes.
        if (!values.contains(defaultKey))
            return {};
        QVariant defaultValue = values.value(defaultKey);
        if (option.m_type == String && defaultValue.toString() == QLatin1String("<empty>"))
            defaultValue = QString();
        // The kind and parameters must be set by now, as bounded uses them. The default is then
        // copied from the bounded result, so the text "16" becomes the integer 16 in both and the
        // option starts as isDefault.
        option.setCurrent(defaultValue);
        option.m_defaultValue = option.m_current;
    }
    return option;
}

QMap<QString, QVariant> EngineOption::mapFromUciString(const QString &text)
{
    QMap<QString, QVariant> values;
    QStringList choices;
    QString keyword;
    QString value;
    // Files the words gathered since the last keyword. "var" may occur many times, so its values
    // are collected in a list, while a repeated other keyword keeps its last value.
    auto storePair = [&] {
        if (keyword.isEmpty())
            return;
        if (keyword == varKey)
            choices.append(value);
        else
            values.insert(keyword, value);
    };
    // Runs of any white space separate words.
    static const QRegularExpression space(QStringLiteral("\\s+"));
    for (const QString &word : text.split(space, Qt::SkipEmptyParts)) {
        if (isKeyword(word)) {
            storePair();
            keyword = word;
            value.clear();
        } else if (!keyword.isEmpty()) {
            // Words between two keywords are joined with single spaces, so "name Clear Hash type
            // button" gives the name "Clear Hash". Words before the first keyword are ignored.
            if (!value.isEmpty())
                value += QLatin1Char(' ');
            value += word;
        }
    }
    // A pair is otherwise filed only when the next keyword arrives, so the last one, such as "max
    // 1024" at the end, has to be filed here.
    storePair();
    if (!choices.isEmpty())
        values.insert(varKey, choices);
    return values;
}

EngineOption::Type EngineOption::detectType(const QString &typeWord, const QString &name)
{
    if (typeWord == QLatin1String("spin"))
        return Spin;
    if (typeWord == QLatin1String("check"))
        return Check;
    if (typeWord == QLatin1String("combo"))
        return Combo;
    if (typeWord == QLatin1String("button"))
        return Button;
    if (typeWord != QLatin1String("string"))
        return None;
    static const QRegularExpression logFile(
        QStringLiteral(".*\\blog.*file\\b.*"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression file(QStringLiteral(".*file\\b.*"), QRegularExpression::CaseInsensitiveOption);
    // Tested before the general pattern, which matches such names too: "Debug Log File" is a log
    // file, "Book File" a plain file. "Log Filename" matches neither, because "file" must end a
    // word, and stays a string.
    if (logFile.match(name).hasMatch())
        return LogFile;
    if (file.match(name).hasMatch())
        return File;
    return String;
}

const QList<QString> &EngineOption::threadOptions()
{
    // EngineData::threadOption returns the first of these names the engine has, so the order
    // decides when it offers several.
    static const QList<QString> names
        = {QStringLiteral("Threads"), QStringLiteral("Min_Threads"), QStringLiteral("Core Threads")};
    return names;
}
