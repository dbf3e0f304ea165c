#pragma once

#include <QByteArray>

#include <initializer_list>

// Bytes written as numbers, for records built by hand in tests.
inline QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray result;
    for (const int value : values)
        result.append(char(value));
    return result;
}
