/*
 * Turns the kind of a filter into a translated title; the stored text serves as title for custom
 * text alone.
 */
#include "filterdescription.h"

void FilterDescription::clear()
{
    m_type = Filter;
    m_description.clear();
}

QString FilterDescription::toString() const
{
    switch (m_type) {
    case Filter:
        return tr("Filter");
    case Position:
        return tr("Position");
    case PawnStructure:
        return tr("Pawn structure");
    case Material:
        return tr("Material");
    case CustomText:
        return m_description;
    case Annotation:
        return tr("Annotation");
    case Variations:
        return tr("Variations");
    case Symbol:
        return tr("Symbol");
    }
    // Reached only for a value outside the enumeration, which gets an empty title.
    return QString();
}
