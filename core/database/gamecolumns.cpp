#include "ecotexts.h"

EcoTexts::EcoTexts()
{
    clear();
}

void EcoTexts::clear()
{
    m_codes.clear();
    m_texts = {QByteArray()};
    m_numbers.clear();
    m_overflow = false;
}

quint16 EcoTexts::codeOf(const QByteArray &text)
{
    const auto found = m_numbers.constFind(text);
    if (found != m_numbers.constEnd())
        return found.value();
    if (m_texts.size() > 0xFFFF) {
        m_overflow = true;
        return NullText;
    }
    const quint16 code = quint16(m_texts.size());
    m_texts.append(text);
    m_numbers.insert(text, code);
    return code;
}

void EcoTexts::append(const QString &eco)
{
    m_codes.append(eco.isNull() ? NullText : codeOf(eco.toUtf8()));
}

void EcoTexts::appendStored(const QByteArray &utf8, bool isNull)
{
    m_codes.append(isNull ? NullText : codeOf(utf8));
}

void EcoTexts::replace(int n, const QString &eco)
{
    if (n >= 1 && n <= size())
        m_codes[n - 1] = eco.isNull() ? NullText : codeOf(eco.toUtf8());
}

void EcoTexts::truncate(int n)
{
    if (n >= 0 && n < size())
        m_codes.resize(n);
}
