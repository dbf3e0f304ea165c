// A PGN file shown through its native working copy: imported once, reopened while the
// file is unchanged, and written back as a whole by save(). It can also be created new
// and moved to another file.
#pragma once

#include "converteddatabase.h"

class PgnDatabase : public ConvertedDatabase
{
    Q_OBJECT

public:
    explicit PgnDatabase(const QString &fileName, QObject *parent = nullptr);

    // The working copy and an empty PGN file.
    IOStatus create() override;
    // Every game of the copy written to the PGN file, which is replaced only when all
    // was written.
    IOStatus save() override;
    bool canBeMoved() const override { return true; }
    IOStatus importDatabase() override;
};
