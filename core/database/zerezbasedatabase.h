// A ZerezBase database (".cbh" with its companion files) or archive (".cbv", ".cbz")
// shown through its native working copy. The copy is filled by the ZerezBase importer
// and stays read-only under the lock ZerezBase for as long as it is open: games can be
// read, searched and copied, every change is refused.
#pragma once

#include "converteddatabase.h"

class ZerezBaseDatabase : public ConvertedDatabase
{
    Q_OBJECT

public:
    explicit ZerezBaseDatabase(const QString &source, QObject *parent = nullptr);

    IOStatus open() override;
    IOStatus importDatabase() override;
};
