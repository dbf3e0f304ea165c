/*
 * Lets the user choose what to export and how, then asks for a target file that must not be an
 * open database. The constructor fills the combo boxes from the game set, connects them and then
 * hands the fields to a configuration mapper. Every later change of format or scope runs through
 * toggleFields or scopeChanged, which adapt the rows, the OK button and the title. The results are
 * read through format, scope and filename, and the filename is set once exec has returned 1. The
 * list of open databases comes from a function shared by all instances, which has to be installed
 * beforehand for the check to find anything.
 */
#include "exportdialog.h"

#include "messagedialog.h"

#include <configuration.h>
#include <configurationmapper.h>
#include <database.h>
#include <gameset.h>
#include <os.h>
#include <paths.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Each scope entry holds its scope under the default user role, so its number of games needs a
// role of its own.
constexpr int countRole = Qt::UserRole + 1;

// A function-local static is built on first use, so the lookup can be installed at any point of
// start-up, whatever the order of static initialisation.
ExportDialog::OpenDatabases &openDatabases()
{
    static ExportDialog::OpenDatabases lookup;
    return lookup;
}

// The one spelling of a path: links and ".." resolved, also for a file not made yet.
QString canonicalPath(const QString &path)
{
    // canonicalFilePath returns an empty string for a file that does not exist, so for a new file
    // the folder is resolved and the name appended. If the folder is missing too, the absolute
    // path is only tidied up as text.
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : folder + QLatin1Char('/') + info.fileName();
}

} // namespace

ExportDialog::ExportDialog(const GameSet &set, QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("ExportDialog"));
    resize(500, 224);
    setMinimumWidth(500);
    setWindowTitle(tr("Export games"));
    auto *layout = new QVBoxLayout(this);
    m_form = new QFormLayout;
    layout->addLayout(m_form);
    m_formatCombo = new QComboBox(this);
    m_formatCombo->setObjectName(QStringLiteral("formatCombo"));
    m_form->addRow(tr("Format:"), m_formatCombo);
    m_scopeCombo = new QComboBox(this);
    m_scopeCombo->setObjectName(QStringLiteral("scopeCombo"));
    m_form->addRow(tr("Games:"), m_scopeCombo);
    m_authorEdit = new QLineEdit(this);
    m_authorEdit->setObjectName(QStringLiteral("authorEdit"));
    m_authorEdit->setMinimumWidth(300);
    m_form->addRow(tr("Author:"), m_authorEdit);
    m_titleEdit = new QLineEdit(this);
    m_titleEdit->setObjectName(QStringLiteral("titleEdit"));
    m_titleEdit->setMinimumWidth(300);
    m_form->addRow(tr("Title:"), m_titleEdit);
    m_diagramCombo = new QComboBox(this);
    m_diagramCombo->setObjectName(QStringLiteral("diagramCombo"));
    m_diagramCombo->addItems({tr("Very small"), tr("Small"), tr("Normal"), tr("Large"), tr("Very large")});
    m_form->addRow(tr("Diagrams:"), m_diagramCombo);
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &ExportDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &ExportDialog::reject);

    // QT_TR_NOOP only marks the texts for translation; the lookup itself is the tr call in the
    // loop.
    const struct
    {
        ExportFormat format;
        const char *text;
    } formats[] = {{Pgn, QT_TR_NOOP("PGN database")}, {Tqp, QT_TR_NOOP("TQP database")},
                   {Html, QT_TR_NOOP("HTML document")}, {Pdf, QT_TR_NOOP("PDF document")},
                   {Epub, QT_TR_NOOP("EPUB e-book")}, {Csv, QT_TR_NOOP("CSV file")}};
    for (const auto &entry : formats) {
        if (entry.format == Epub && !OS::isSupported(OS::EpubBooks))
            continue;
        m_formatCombo->addItem(tr(entry.text), entry.format);
    }

    // Without a database the whole-database entry gets a count of 0, and scopeChanged then refuses
    // it. An empty set gets no filter entry at all.
    Database *database = set.database();
    addScope(CurrentGame, 1);
    addScope(WholeDatabase, database ? int(database->size()) : 0);
    if (!set.isEmpty())
        addScope(Filter, int(set.size()));
    m_scopeCombo->setCurrentIndex(0);
    if (database)
        m_databaseFilename = database->filename();
    if (!set.isFull())
        m_filterDescription = set.description().toString();

    // Connected after the scopes are filled, so that building the list does not run the slots, but
    // before the mapper gets the format box, so that a format it selects also updates the rows.
    connect(m_formatCombo, &QComboBox::currentIndexChanged, this, &ExportDialog::toggleFields);
    connect(m_scopeCombo, &QComboBox::currentIndexChanged, this, &ExportDialog::scopeChanged);

    m_mapper = new ConfigurationMapper(this);
    m_mapper->add(m_formatCombo, Configuration::exportFormat);
    m_mapper->add(m_authorEdit, Configuration::exportAuthor);
    m_mapper->add(m_titleEdit, Configuration::exportTitle);
    m_mapper->add(m_diagramCombo, Configuration::exportDiagramSize);

    // The title is remembered apart from the field, because scopeChanged may put the filter
    // description there. textEdited is emitted for typing but not for setText, so that description
    // never overwrites m_title. Once the user types a title, the description is dropped and a
    // change of scope leaves the field alone.
    m_title = m_titleEdit->text();
    connect(m_titleEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_title = text;
        m_filterDescription.clear();
    });
    scopeChanged();
    toggleFields();
}

// Replaces the entry of the same scope, if there is one, and inserts the new one in the order of
// the enum values. With CurrentGame (0), Filter (2) and WholeDatabase (3) present, Selection (1)
// passes the first entry, stops at Filter and lands at index 1.
void ExportDialog::addScope(ExportScope scope, int count)
{
    const int existing = m_scopeCombo->findData(scope);
    if (existing >= 0)
        m_scopeCombo->removeItem(existing);
    QString text;
    switch (scope) {
    case CurrentGame:
        text = tr("Current game");
        break;
    case Selection:
        text = tr("Selection (%Ln games)", nullptr, count);
        break;
    case Filter:
        text = tr("Filter (%Ln games)", nullptr, count);
        break;
    case WholeDatabase:
        text = tr("Database (%Ln games)", nullptr, count);
        break;
    }
    int index = 0;
    while (index < m_scopeCombo->count() && m_scopeCombo->itemData(index).toInt() <= scope)
        ++index;
    m_scopeCombo->insertItem(index, text, scope);
    m_scopeCombo->setItemData(index, count, countRole);
}

void ExportDialog::setCurrentScope(ExportScope scope)
{
    m_scopeCombo->setCurrentIndex(scope);
}

ExportDialog::ExportFormat ExportDialog::format() const
{
    // Read from the item data, not from the index: when Epub is left out, Csv with value 5 stands
    // at index 4.
    return ExportFormat(m_formatCombo->currentData().toInt());
}

ExportDialog::ExportScope ExportDialog::scope() const
{
    return ExportScope(m_scopeCombo->currentData().toInt());
}

QString ExportDialog::filenameExtension(ExportFormat format)
{
    switch (format) {
    case Pgn:
        return QStringLiteral("pgn");
    case Tqp:
        return QStringLiteral("tqp");
    case Html:
        return QStringLiteral("html");
    case Pdf:
        return QStringLiteral("pdf");
    case Epub:
        return QStringLiteral("epub");
    case Csv:
        return QStringLiteral("csv");
    }
    return QString();
}

void ExportDialog::setRowVisible(QWidget *field, bool visible)
{
    m_form->setRowVisible(field, visible);
}

void ExportDialog::toggleFields()
{
    const ExportFormat chosen = format();
    setRowVisible(m_authorEdit, chosen == Epub);
    setRowVisible(m_titleEdit, chosen == Epub);
    setRowVisible(m_diagramCombo, chosen == Html || chosen == Pdf || chosen == Epub);
    // Hidden rows leave empty space behind, so the window is fitted to the rows that remain.
    adjustSize();
}

void ExportDialog::scopeChanged()
{
    QPushButton *ok = m_buttonBox->button(QDialogButtonBox::Ok);
    // The current game can be exported whatever its count says; the other scopes need at least one
    // game.
    const bool empty = scope() != CurrentGame && m_scopeCombo->currentData(countRole).toInt() == 0;
    ok->setEnabled(!empty);
    ok->setToolTip(empty ? tr("No games to export!") : QString());
    if (m_filterDescription.isEmpty())
        return;
    m_titleEdit->setText(scope() == Filter ? m_filterDescription : m_title);
}

// Returns 1 only when the dialog was accepted and a filename was chosen as well; cancelling either
// step gives 0.
int ExportDialog::exec()
{
    toggleFields();
    if (Dialog::exec() != QDialog::Accepted)
        return 0;
    return selectFilename() ? 1 : 0;
}

void ExportDialog::setOpenDatabases(OpenDatabases lookup)
{
    openDatabases() = std::move(lookup);
}

bool ExportDialog::isOpenDatabase(const QString &path)
{
    // With no lookup installed, no path counts as open.
    if (!openDatabases())
        return false;
    const QString wanted = canonicalPath(path);
    for (const QString &open : openDatabases()()) {
        if (canonicalPath(open) == wanted)
            return true;
    }
    return false;
}

// Asks until the user cancels or names a file that is not an open database. A filename chosen
// earlier is kept without asking again.
bool ExportDialog::selectFilename()
{
    if (!m_filename.isEmpty())
        return true;
    const QString extension = filenameExtension(format());
    const QString filter = tr("%1 files (*.%2)").arg(extension.toUpper(), extension);
    // The three-argument arg fills all places in one pass, so a percent sign in the folder or name
    // is not taken for a place marker. A database my.games.tqp exported as PGN is proposed as
    // my.games.pgn, since completeBaseName cuts only the last suffix.
    const QString proposed = QStringLiteral("%1/%2.%3")
                                 .arg(Paths::databaseDirectory(), QFileInfo(m_databaseFilename).completeBaseName(), extension);
    for (;;) {
        const QString answer = MessageDialog::saveFile(filter, tr("Export games"), QStringLiteral("Export"), proposed);
        if (answer.isEmpty())
            return false;
        if (!isOpenDatabase(answer)) {
            m_filename = answer;
            return true;
        }
        MessageDialog::warning(tr("This is an open database. Please choose another filename."), tr("Error"));
    }
}
