// Build-time tool: writes the opening index "eco/openings.idx" from the lines of the public opening
// list (resources/eco/openinglines.txt) and a header with the file's size, which the installation
// check compares with.
// Usage: opening-index-gen <openinglines.txt> <openings.idx> <openingindexsize.h>
// The lines file itself is derived from the list when the list changes (the test
// "OpeningLinesFile.ShippedLinesFollowTheList" fails until then):
//        opening-index-gen --lines <openings.tsv> <openinglines.txt>
//
// The index is keyed on this system's position key and its numbers are stored in every game's
// search signature: like the key table, it is a data format. The output depends only on the list.
#include "openingindexwriter.h"
#include "openinglines.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

#include <cstdio>

namespace {

int fail(const QString &message)
{
    std::fprintf(stderr, "opening-index-gen: %s\n", qPrintable(message));
    return 1;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// Left as it is when unchanged, so that its includers are not compiled again.
bool writeHeaderIfChanged(const QString &path, const QByteArray &text)
{
    QFile existing(path);
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == text)
        return true;
    existing.close();
    return writeFile(path, text);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Board::initialize();
    QString error;
    if (argc == 4 && QByteArrayView(argv[1]) == "--lines") {
        OpeningLines lines;
        if (!lines.read(QString::fromLocal8Bit(argv[2]), &error))
            return fail(error);
        lines.link();
        std::printf("opening-index-gen: linked %d of %d listed positions\n", lines.linkedCount(),
            int(lines.positions().size()));
        for (const QString &position : lines.leftOut())
            std::printf("opening-index-gen: left out %s\n", qPrintable(position));
        if (!writeFile(QString::fromLocal8Bit(argv[3]), lines.linesFile()))
            return fail(QStringLiteral("cannot write %1").arg(QString::fromLocal8Bit(argv[3])));
        return 0;
    }
    if (argc != 4)
        return fail(QStringLiteral("usage: opening-index-gen <openinglines.txt> <openings.idx> <openingindexsize.h>\n"
                                   "       opening-index-gen --lines <openings.tsv> <openinglines.txt>"));
    QList<QList<Move>> lines;
    if (!OpeningLines::readLinesFile(QString::fromLocal8Bit(argv[1]), &lines, &error))
        return fail(error);

    OpeningIndexWriter writer;
    for (const QList<Move> &line : std::as_const(lines))
        writer.addLine(line);
    const QByteArray file = writer.buildCompressed();
    if (file.isEmpty())
        return fail(QStringLiteral("the index outgrows its format"));
    const OpeningIndexWriter::Statistics &statistics = writer.statistics();
    std::printf("opening-index-gen: %d positions (%d in the tree), %d nodes, %d of them for transpositions, "
                "%lld bytes\n",
        statistics.positions, statistics.treePositions, statistics.nodes, statistics.transpositionNodes,
        qlonglong(file.size()));

    if (!writeFile(QString::fromLocal8Bit(argv[2]), file))
        return fail(QStringLiteral("cannot write %1").arg(QString::fromLocal8Bit(argv[2])));
    const QByteArray header
        = QByteArrayLiteral("// Written by opening-index-gen: the size of the shipped opening index.\n"
                            "#pragma once\n\n"
                            "constexpr long long OpeningIndexFileSize = ")
        + QByteArray::number(file.size()) + ";\n";
    if (!writeHeaderIfChanged(QString::fromLocal8Bit(argv[3]), header))
        return fail(QStringLiteral("cannot write %1").arg(QString::fromLocal8Bit(argv[3])));
    return 0;
}
