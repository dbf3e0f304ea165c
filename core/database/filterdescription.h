// How a game set was made: the kind of filter and a readable text of its condition,
// shown as the title of a filtered game list.
#pragma once

#include <QCoreApplication>
#include <QString>

class FilterDescription
{
    Q_DECLARE_TR_FUNCTIONS(FilterDescription)

public:
    enum Type : qint32 {
        Filter = 0,
        Position = 1,
        PawnStructure = 2,
        Material = 3,
        CustomText = 4,
        Annotation = 5,
        Variations = 6,
        Symbol = 7,
    };

    FilterDescription() = default;
    FilterDescription(Type type, const QString &description)
        : m_type(type)
        , m_description(description)
    { }

    Type type() const { return m_type; }
    void setType(Type type) { m_type = type; }
    QString description() const { return m_description; }
    void setDescription(const QString &description) { m_description = description; }
    void clear();

    // The title: the translated name of the type, or the text itself for CustomText.
    QString toString() const;

private:
    Type m_type = Filter;
    QString m_description;
};
