// One option a UCI engine announces with an "option" line: name, kind, range or choices, the
// engine's default and the value in effect. Values are kept in one type per kind (a boolean, an
// integer or a text), so that equal values compare equal whatever form they arrived in.
#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

class EngineOption
{
public:
    enum Type : quint8 { None = 0, Button = 1, Check = 2, Spin = 3, Combo = 4, String = 5, File = 6, LogFile = 7 };

    EngineOption() = default;

    QString name() const { return m_name; }
    Type type() const { return m_type; }
    // Spin: the pair (minimum, maximum); Combo: the list of choices; otherwise empty.
    QVariant parameters() const { return m_parameters; }
    QVariant defaultValue() const { return m_defaultValue; }
    QVariant current() const { return m_current; }

    int minimum() const;
    int maximum() const;
    QStringList choices() const;

    bool isValid() const { return m_type != None; }
    bool isDefault() const { return m_current == m_defaultValue; }
    // Brings the value into the option's range or list and stores it; true when it changed.
    bool setCurrent(const QVariant &value);
    void reset() { setCurrent(m_defaultValue); }
    bool isVisible() const;
    bool isEditable() const;

    // Reads one "option" line; an empty option when the line is not a complete one.
    static EngineOption fromUciString(const QString &line);
    // The keyword values of the text after "option ": "var" holds the list of choices.
    static QMap<QString, QVariant> mapFromUciString(const QString &text);
    static Type detectType(const QString &typeWord, const QString &name);
    // The names of an engine's thread-count option, in order of preference.
    static const QList<QString> &threadOptions();

private:
    QVariant bounded(const QVariant &value) const;

    QString m_name;
    Type m_type = None;
    QVariant m_parameters;
    QVariant m_defaultValue;
    QVariant m_current;
};
