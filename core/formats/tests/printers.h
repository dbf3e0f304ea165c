// Readable failure messages for Qt strings.
#pragma once

#include <QByteArray>
#include <QString>
#include <ostream>

// Google Test finds these overloads by argument-dependent lookup, so they must stand in the
// namespace of the Qt types.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << '"' << bytes.toStdString() << '"';
}
QT_END_NAMESPACE
