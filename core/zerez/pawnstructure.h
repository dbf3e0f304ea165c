// The 32-byte pawn summary of a position or of a whole game: which file
// patterns each side's pawns formed and which pawn attributes occurred on
// which files. Part of the search-index record and of pawn-search patterns.
#pragma once

#include <QtGlobal>

#include <cstring>

class PawnStructure
{
public:
    // Pawn attributes; each is one file mask per colour.
    enum Mask : quint16 {
        Doubled = 1,
        Passed = 2,
        Protected = 4,
        Duo = 8,
        Attacked = 16,
        Unopposed = 32,
        Isolated = 64,
        Blocked = 128,
        AllAttributes = 255,
    };

    // The eight file windows whose occupancy patterns are collected, in storage order.
    enum Window : int {
        WhiteAToD = 0,
        BlackAToD,
        WhiteEToH,
        BlackEToH,
        WhiteCToF,
        BlackCToF,
        WhiteWings,
        BlackWings,
    };

    PawnStructure() { clear(); }
    void clear()
    {
        std::memset(m_patterns, 0, sizeof(m_patterns));
        std::memset(m_attributes, 0, sizeof(m_attributes));
    }

    bool operator==(const PawnStructure &other) const
    {
        return std::memcmp(this, &other, sizeof(*this)) == 0;
    }
    bool operator!=(const PawnStructure &other) const { return !(*this == other); }

    // Sets or clears the bit of `file` in the attribute byte of `color`; mask 255 touches all eight.
    void setFileAttribute(Mask mask, int color, int file);
    void removeFileAttribute(Mask mask, int color, int file);

    // Index 0-7 in storage order (see Window).
    quint16 patternSet(int window) const { return m_patterns[window]; }
    void setPatternSet(int window, quint16 set) { m_patterns[window] = set; }
    void addPattern(int window, int pattern) { m_patterns[window] |= quint16(1u << pattern); }

    // Byte index 0-15 within the attribute block: 2 × attribute number + colour.
    quint8 attributeByte(int index) const { return m_attributes[index]; }
    void setAttributeByte(int index, quint8 value) { m_attributes[index] = value; }
    quint8 attribute(Mask mask, int color) const;

    // The byte of the whole record (0-31).
    quint8 byteAt(int index) const { return reinterpret_cast<const quint8 *>(this)[index]; }

    PawnStructure &operator|=(const PawnStructure &other);

    // Attribute number (0-7) of a single-bit mask, or -1.
    static int attributeNumber(Mask mask);

private:
    quint16 m_patterns[8];
    quint8 m_attributes[16];
};

static_assert(sizeof(PawnStructure) == 32, "the pawn structure is stored as 32 raw bytes");
