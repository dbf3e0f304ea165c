#include "pgnimport.h"
#include "pgnpreparser.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

// Inputs the fuzzer kept as hard cases: each must read to its end through the file
// reader and the pasted-text path without a crash or a hang.
TEST(FuzzRegression, KeptInputsReadToTheirEnd)
{
    const QDir folder(QStringLiteral(FORMATS_FIXTURES "/fuzz"));
    const QStringList names = folder.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(names.isEmpty());
    for (const QString &name : names) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray bytes = file.readAll();
        PgnImport importer;
        importer.setVerbose(false);
        importer.setData(bytes);
        int games = 0;
        while (importer.hasNext()) {
            importer.next();
            ASSERT_LT(++games, 100000) << name.toStdString();
        }
        Game game;
        importer.parseGame(&game, PgnPreparser(QString::fromUtf8(bytes)).parsed());
    }
}
