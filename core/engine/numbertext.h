// Reading numbers in the protocols' texts: a decimal integer that fills the whole text, else 0.
#pragma once

#include <QString>

inline int decimalOrZero(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? value : 0;
}
