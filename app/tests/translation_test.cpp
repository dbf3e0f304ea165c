/*
 * Guards the English plural texts in two ways. The first test loads the compiled translation from
 * the resources and checks sample texts for given counts. The second extracts the plural texts
 * from the sources with lupdate and compares them with the shipped translation file, using
 * pluralMessages to read both.
 */
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTranslator>
#include <QXmlStreamReader>

#include <test_paths.h>

#include <gtest/gtest.h>

namespace {

// The (context, text) of every plural message in a translation file, with whether all its
// forms are filled, each with its own text (the singular is not the plural).
QHash<QString, bool> pluralMessages(const QString &path)
{
    // Reads the file as a stream: a name sets the context for the messages after it, and each
    // message is entered at its closing tag under "context|source". A file that cannot be opened
    // gives an empty result.
    QHash<QString, bool> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    QXmlStreamReader xml(&file);
    QString context, source;
    bool numerus = false, filled = true;
    QSet<QString> forms;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("name"))
                context = xml.readElementText();
            else if (xml.name() == QLatin1String("message")) {
                numerus = xml.attributes().value(QLatin1String("numerus")) == QLatin1String("yes");
                filled = true;
                forms.clear();
            } else if (xml.name() == QLatin1String("source"))
                source = xml.readElementText();
            else if (xml.name() == QLatin1String("numerusform")) {
                const QString form = xml.readElementText();
                // "%n line" and "%n lines" count as filled; an empty form or the same form twice
                // does not, and one bad form decides for the whole message.
                filled = filled && !form.isEmpty() && !forms.contains(form);
                forms.insert(form);
            }
        } else if (xml.isEndElement() && xml.name() == QLatin1String("message") && numerus)
            messages.insert(context + QLatin1Char('|') + source, filled);
    }
    return messages;
}

TEST(Translations, EnglishCountsTakeTheSingularForOne)
{
    QTranslator english;
    ASSERT_TRUE(english.load(QStringLiteral(":i18n/en.qm")));
    struct Case
    {
        const char *context, *text;
        int count;
        const char *expected;
    };
    const Case cases[] = {
        {"ExportDialog", "Selection (%Ln games)", 1, "Selection (1 game)"},
        {"ExportDialog", "Selection (%Ln games)", 3, "Selection (3 games)"},
        {"Annotator", "%n inaccuracies", 1, "1 inaccuracy"},
        {"ProgressStatus", " and %n other tasks in progress...", 1, " and 1 other task in progress..."},
        {"EditHeaderDialog", "%n extra tags", 1, "1 extra tag"},
    };
    for (const Case &c : cases) {
        const QString text = english.translate(c.context, c.text, nullptr, c.count);
        // QTranslator picks the form but leaves the placeholder in it, so the number is put in
        // here. The pattern covers both %n and %Ln.
        EXPECT_EQ(QString(text).replace(QRegularExpression(QStringLiteral("%L?n")), QString::number(c.count)), QLatin1String(c.expected))
            << c.text << " " << c.count;
    }
}

// Every plural text of the sources needs its English forms, or the program writes "1 games".
TEST(Translations, EveryPluralTextHasItsEnglishForms)
{
    const QString sources = QString::fromStdString(testpaths::sourceDir());
    QTemporaryDir dir;
    const QString extracted = dir.filePath(QStringLiteral("plurals.ts"));
    QProcess lupdate;
    lupdate.setWorkingDirectory(sources);
    lupdate.start(QStringLiteral("/usr/lib/qt6/bin/lupdate"),
        {QStringLiteral("-pluralonly"), QStringLiteral("-recursive"), QStringLiteral("app"), QStringLiteral("gui"),
            QStringLiteral("core"), QStringLiteral("-locations"), QStringLiteral("none"), QStringLiteral("-ts"), extracted});
    ASSERT_TRUE(lupdate.waitForFinished(120000));
    ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();

    const QHash<QString, bool> shipped = pluralMessages(sources + QStringLiteral("/resources/lang/en.ts"));
    const QHash<QString, bool> used = pluralMessages(extracted);
    // Without this check an extraction that found nothing would let the test pass with nothing
    // compared.
    ASSERT_FALSE(used.isEmpty());
    QStringList missing;
    // Only the keys of the extracted texts matter. A text absent from the shipped file and one
    // with unfilled forms are both reported.
    for (auto it = used.cbegin(); it != used.cend(); ++it)
        if (!shipped.value(it.key(), false))
            missing.append(it.key());
    EXPECT_TRUE(missing.isEmpty()) << "run lupdate and resources/lang/fillplurals.py (see its header) for: "
                                   << missing.join(QLatin1String(", ")).toStdString();
}

} // namespace
