/*
 * Splits a list line into codes and name and joins them again for display.
 */
#include "ecodata.h"

EcoData::EcoData(const QString &line)
{
    const int blank = int(line.indexOf(QLatin1Char(' ')));
    const QString code = blank < 0 ? line : line.left(blank);
    m_name = blank < 0 ? QString() : line.mid(blank + 1);
    const int dash = int(code.indexOf(QLatin1Char('-')));
    // A single code becomes both ends, so contains and the ordering need no special case.
    m_from = dash < 0 ? code : code.left(dash);
    m_to = dash < 0 ? code : code.mid(dash + 1);
}

QString EcoData::range() const
{
    return m_from == m_to ? m_from : m_from + QLatin1Char('-') + m_to;
}

void EcoData::clear()
{
    *this = EcoData();
}

QString EcoData::description() const
{
    return m_from.isEmpty() ? QString() : QStringLiteral("%1 (%2)").arg(m_name, range());
}
