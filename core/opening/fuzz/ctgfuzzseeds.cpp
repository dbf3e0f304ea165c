// Writes the seed inputs of the opening fuzz target into a folder: small books of our CTG writer
// and a few reply lines.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

#include "ctgfuzzinput.h"
#include "ctgwriter.h"

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Truncation drops what an earlier run left under the name. A file that can't be opened or a short
// write gives false, which the callers add up as 0.
bool writeSeed(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: ctg-fuzz-seeds FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    QTemporaryDir scratch;
    int written = 0;
    for (const int positions : {20, 150}) {
        CtgWriter writer;
        addRandomGames(writer, positions, unsigned(positions));
        // Both rounds use this one path, so the book and its two companions must be read back
        // before the next round writes over them.
        const QString path = scratch.path() + QStringLiteral("/seed.ctg");
        if (!writer.write(path))
            return 1;
        const QByteArray input = ctgfuzz::pack(readFile(path), readFile(CtgWriter::companion(path, "cto")),
            readFile(CtgWriter::companion(path, "ctb")));
        written += writeSeed(folder + QStringLiteral("/book-%1").arg(positions), input);
    }
    // Three lines have the ten fields MoveData::parse asks for and the novelty line has three. The
    // double blank in the last one exercises the skipping of empty fields.
    const char *const lines[] = {
        "e2e4!? 55.3% games=120 +50=40-30 year=2019 elo=2410 v 2395 perf=2450 play=34.5%",
        "e2e4 novelty play=12.5%",
        "e7e5 45.0% games=10 *1+3=3-3 year=2001 elo=2400 v 2300 perf=2450 play=50.0%",
        "e7e8Q!  5% games=1 +1 year=2020 elo=0 v 0 perf=0 play=100%",
    };
    int index = 0;
    // The files are line-0 to line-3, each led by a zero byte. That byte is built by count,
    // because a "\0" literal would be read as an empty string.
    for (const char *line : lines)
        written += writeSeed(folder + QStringLiteral("/line-%1").arg(index++), QByteArray(1, '\0') + line);
    std::printf("%d seeds in %s\n", written, argv[1]);
    return 0;
}
