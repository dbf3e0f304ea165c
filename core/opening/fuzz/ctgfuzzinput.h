// The layout of one fuzz input over a CTG book: the mode byte (odd), the lengths of the cto and
// ctb parts, then the ctb, cto and ctg bytes. An even mode byte makes the rest a reply line.
#pragma once

#include <QByteArray>

namespace ctgfuzz {

inline QByteArray pack(const QByteArray &ctg, const QByteArray &cto, const QByteArray &ctb)
{
    QByteArray input;
    input.append(char(1));
    input.append(char(cto.size() >> 8)).append(char(cto.size()));
    input.append(char(ctb.size()));
    return input + ctb + cto + ctg;
}

} // namespace ctgfuzz
