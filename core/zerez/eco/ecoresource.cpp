// The library that carries the compiled ECO classification as a Qt resource
// (":/data/eco/quillon.eco"). Programs that classify openings link it; it is
// kept apart from the rules core because the tool that builds the file
// needs the rules core itself.
#include "ecoresource.h"

#include <QFile>

bool EcoResource::available()
{
    return QFile::exists(QStringLiteral(":/data/eco/quillon.eco"));
}
