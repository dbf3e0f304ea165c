// Build-time tool: compiles the public opening list (EPD, ECO code, name per
// line) into the classification file that the application carries as a
// resource. Usage: eco-compiler <openings.tsv> <output.eco>
//
// Records are keyed on this system's own position key, so the file must be
// rebuilt whenever the key table changes; the build does that by running this
// tool on every build of the rules core.
#include "board.h"
#include "ecoclassification.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QHash>
#include <QList>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace {

struct Record
{
    quint64 key;
    quint16 names[4];
};

class NamesBlock
{
public:
    NamesBlock() { m_block = QByteArray(2, '\0'); } // index 0 is "no name"

    // The index of a text, added once; 0 for an empty text.
    bool intern(const QString &text, quint16 *index)
    {
        if (text.isEmpty()) {
            *index = 0;
            return true;
        }
        const QByteArray latin1 = text.toLatin1();
        auto found = m_indexes.constFind(latin1);
        if (found != m_indexes.constEnd()) {
            *index = *found;
            return true;
        }
        const qsizetype offset = m_block.size();
        if (offset / 2 > 0xFFFF)
            return false;
        m_block.append(latin1);
        m_block.append('\0');
        if (m_block.size() % 2)
            m_block.append('\0'); // every text starts at an even offset
        *index = quint16(offset / 2);
        m_indexes.insert(latin1, *index);
        return true;
    }

    const QByteArray &bytes() const { return m_block; }

private:
    QByteArray m_block;
    QHash<QByteArray, quint16> m_indexes;
};

// "Opening: Variation, Sub-variation" (or "Opening, Variation") into at most three names;
// everything after the variation stays together as the sub-variation.
QStringList splitName(const QString &name)
{
    QString opening = name;
    QString rest;
    int cut = name.indexOf(QLatin1String(": "));
    if (cut < 0)
        cut = name.indexOf(QLatin1String(", "));
    if (cut >= 0) {
        opening = name.left(cut);
        rest = name.mid(cut + 2);
    }
    QStringList parts {opening.trimmed()};
    if (!rest.isEmpty()) {
        const int comma = rest.indexOf(QLatin1String(", "));
        if (comma < 0) {
            parts << rest.trimmed();
        } else {
            parts << rest.left(comma).trimmed() << rest.mid(comma + 2).trimmed();
        }
    }
    return parts;
}

bool isEcoCode(const QString &code)
{
    return code.size() == 3 && code[0] >= QLatin1Char('A') && code[0] <= QLatin1Char('E') && code[1].isDigit()
        && code[2].isDigit();
}

int fail(const QString &message)
{
    std::fprintf(stderr, "eco-compiler: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return fail(QStringLiteral("usage: eco-compiler <openings.tsv> <output.eco>"));
    Board::initialize();

    QFile input(QString::fromLocal8Bit(argv[1]));
    if (!input.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(QStringLiteral("cannot read %1").arg(input.fileName()));

    QList<Record> records;
    NamesBlock names;
    int lineNumber = 0;
    while (!input.atEnd()) {
        const QString line = QString::fromUtf8(input.readLine()).trimmed();
        ++lineNumber;
        if (lineNumber == 1 || line.isEmpty())
            continue; // the header row
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() != 3)
            return fail(QStringLiteral("line %1: expected three fields").arg(lineNumber));
        Board board;
        if (!board.fromFen(fields[0]))
            return fail(QStringLiteral("line %1: invalid position '%2'").arg(lineNumber).arg(fields[0]));
        if (!isEcoCode(fields[1]))
            return fail(QStringLiteral("line %1: invalid ECO code '%2'").arg(lineNumber).arg(fields[1]));
        const QStringList parts = splitName(fields[2]);
        Record record {EcoClassification::lookupKey(board), {0, 0, 0, 0}};
        bool interned = names.intern(fields[1], &record.names[0]);
        for (int i = 0; i < parts.size() && interned; ++i)
            interned = names.intern(parts[i], &record.names[i + 1]);
        if (!interned)
            return fail(QStringLiteral("the names block outgrows its 16-bit indexes"));
        records.append(record);
    }

    QSaveFile output(QString::fromLocal8Bit(argv[2]));
    if (!output.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("cannot write %1").arg(output.fileName()));
    QDataStream out(&output);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint32(EcoClassification::Magic) << qint32(names.bytes().size()) << qint32(records.size());
    for (const Record &record : std::as_const(records))
        out << record.key << record.names[0] << record.names[1] << record.names[2] << record.names[3];
    out.writeRawData(names.bytes().constData(), int(names.bytes().size()));
    if (out.status() != QDataStream::Ok || !output.commit())
        return fail(QStringLiteral("cannot write %1").arg(output.fileName()));
    return 0;
}
