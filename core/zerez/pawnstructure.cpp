/*
 * Records pawn attributes by file, one byte for each attribute and colour with one bit per file.
 * Setting and removing turn a mask into an attribute number and change one bit, or that bit in all
 * eight attributes; structures are merged by or-ing their bytes.
 */
#include "pawnstructure.h"

// The mask must be a single bit: 4 gives 2, while 0 or 6 gives -1, which callers treat as nothing
// to do.
int PawnStructure::attributeNumber(Mask mask)
{
    for (int i = 0; i < 8; ++i) {
        if (mask == (1 << i))
            return i;
    }
    return -1;
}

void PawnStructure::setFileAttribute(Mask mask, int color, int file)
{
    if (color < 0 || color > 1 || file < 0 || file > 7)
        return;
    const quint8 bit = quint8(1u << file);
    if (mask == AllAttributes) {
        for (int i = 0; i < 8; ++i)
            m_attributes[2 * i + color] |= bit;
        return;
    }
    const int number = attributeNumber(mask);
    // The two colours of an attribute lie side by side: attribute 2 with colour 1 is byte 5.
    if (number >= 0)
        m_attributes[2 * number + color] |= bit;
}

void PawnStructure::removeFileAttribute(Mask mask, int color, int file)
{
    if (color < 0 || color > 1 || file < 0 || file > 7)
        return;
    const quint8 bit = quint8(1u << file);
    if (mask == AllAttributes) {
        for (int i = 0; i < 8; ++i)
            m_attributes[2 * i + color] &= quint8(~bit);
        return;
    }
    const int number = attributeNumber(mask);
    if (number >= 0)
        m_attributes[2 * number + color] &= quint8(~bit);
}

// The colour must be 0 or 1, as it goes straight into the index.
quint8 PawnStructure::attribute(Mask mask, int color) const
{
    const int number = attributeNumber(mask);
    return number < 0 ? 0 : m_attributes[2 * number + color];
}

PawnStructure &PawnStructure::operator|=(const PawnStructure &other)
{
    for (int i = 0; i < 8; ++i)
        m_patterns[i] |= other.m_patterns[i];
    for (int i = 0; i < 16; ++i)
        m_attributes[i] |= other.m_attributes[i];
    return *this;
}
