// Inputs the record fuzzer kept as hard cases: each must go through without a crash.
#include "databasetestsupport.h"

#include <recordfuzzing.h>

#include <QDir>
#include <QFile>

namespace {

using databasetest::DatabaseTest;

class RecordFuzzRegression : public DatabaseTest
{
};

TEST_F(RecordFuzzRegression, KeptInputs)
{
    recordfuzzing::setUp(m_roots.root());
    const QDir folder(QStringLiteral(DATABASE_FIXTURES "/fuzz"));
    const QStringList names = folder.entryList(QDir::Files);
    for (const QString &name : names) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name);
        recordfuzzing::run(file.readAll());
    }
    EXPECT_FALSE(names.isEmpty());
}

} // namespace
