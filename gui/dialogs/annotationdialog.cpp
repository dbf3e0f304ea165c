/*
 * Lets the user choose how games are analysed and turns the choices into an
 * AnnotatorConfiguration. The constructor builds the widgets, ties most of them to stored settings
 * through a ConfigurationMapper and then connects the slots that enable or show dependent fields.
 * The typed move range is rewritten into one canonical form when editing finishes, and
 * configuration() later splits that form. Several combo boxes are read by row number, so the order
 * in which their entries are added carries meaning.
 */
#include "annotationdialog.h"

#include <configuration.h>
#include <configurationmapper.h>
#include <enginecombobox.h>
#include <optionwidget.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

constexpr int blunderCheckTime = 250; // ms per move
// Inaccuracies need a search deeper than this to be told from noise.
constexpr int shallowDepth = 14;

} // namespace

// The order of the steps matters: widgets first, then the mapper, then the signal connections, and
// last the explicit calls that bring the dependent widgets into line with the current values.
AnnotationDialog::AnnotationDialog(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("AnnotationDialog"));
    resize(423, 404);
    setWindowTitle(tr("Analyze games"));
    auto *layout = new QVBoxLayout(this);

    m_engineBox = new QGroupBox(tr("Engine and time:"), this);
    m_engineBox->setObjectName(QStringLiteral("engineBox"));
    auto *engineLayout = new QFormLayout(m_engineBox);
    m_engineChooser = new EngineComboBox(m_engineBox);
    m_engineChooser->setObjectName(QStringLiteral("engineChooser"));
    m_engineChooser->comboBox()->setObjectName(QStringLiteral("engineCombo"));
    engineLayout->addRow(tr("Engine:"), m_engineChooser);
    // Creates m_timeWidget and its three spin boxes, so it has to run before the next row is added
    // and before the mapper uses them.
    buildModeChooser(m_engineBox);
    engineLayout->addRow(tr("Mode:"), m_timeWidget);
    m_inaccuraciesCheck = new QCheckBox(tr("Show inaccuracies too"), m_engineBox);
    m_inaccuraciesCheck->setObjectName(QStringLiteral("inaccuraciesCheck"));
    engineLayout->addRow(m_inaccuraciesCheck);
    layout->addWidget(m_engineBox);

    m_rangeGroup = new QGroupBox(tr("Analysis scope:"), this);
    m_rangeGroup->setObjectName(QStringLiteral("rangeGroup"));
    auto *rangeLayout = new QFormLayout(m_rangeGroup);
    m_scopeCombo = new QComboBox(m_rangeGroup);
    m_scopeCombo->setObjectName(QStringLiteral("scopeCombo"));
    // Each entry carries its Scope as item data, so hideScope() and scope() can work with the
    // value even after the removal of an entry has shifted the rows.
    m_scopeCombo->addItem(tr("Current game"), CurrentGame);
    m_scopeCombo->addItem(tr("All selected games"), SelectedGames);
    m_scopeCombo->addItem(tr("All games in filter"), FilteredGames);
    rangeLayout->addRow(tr("Games:"), m_scopeCombo);
    m_saveWarningLabel = new QLabel(tr("Analyses will be automatically saved in database."), m_rangeGroup);
    m_saveWarningLabel->setObjectName(QStringLiteral("saveWarningLabel"));
    QFont small = m_saveWarningLabel->font();
    // A font sized in pixels reports a point size of -1, so the reduction to 85% is done in
    // whichever unit the font uses: 10 points become 8.5, 13 pixels become 11. The pixel branch
    // keeps at least 1 because Qt does not accept a pixel size of zero.
    if (small.pointSizeF() > 0)
        small.setPointSizeF(small.pointSizeF() * 0.85);
    else
        small.setPixelSize(qMax(1, qRound(small.pixelSize() * 0.85)));
    m_saveWarningLabel->setFont(small);
    rangeLayout->addRow(QString(), m_saveWarningLabel);
    m_colorCombo = new QComboBox(m_rangeGroup);
    m_colorCombo->setObjectName(QStringLiteral("colorCombo"));
    // configuration() casts the row number straight to Color, so this order has to agree with the
    // values of that type.
    m_colorCombo->addItems({tr("White"), tr("Black"), tr("Both sides")});
    rangeLayout->addRow(tr("Color:"), m_colorCombo);
    auto *movesRow = new QHBoxLayout;
    m_movesCombo = new QComboBox(m_rangeGroup);
    m_movesCombo->setObjectName(QStringLiteral("movesCombo"));
    m_movesCombo->addItems({tr("All"), tr("Selected")});
    movesRow->addWidget(m_movesCombo, 1);
    m_movesEdit = new QLineEdit(m_rangeGroup);
    m_movesEdit->setObjectName(QStringLiteral("movesEdit"));
    m_movesEdit->setMaximumWidth(80);
    movesRow->addWidget(m_movesEdit);
    rangeLayout->addRow(tr("Moves:"), movesRow);
    layout->addWidget(m_rangeGroup);

    m_storeAllCheck = new QCheckBox(tr("Store analysis for each move"), this);
    m_storeAllCheck->setObjectName(QStringLiteral("storeAllCheck"));
    layout->addWidget(m_storeAllCheck);
    m_cleanAnalysisCheck = new QCheckBox(tr("&Remove previous analysis"), this);
    m_cleanAnalysisCheck->setObjectName(QStringLiteral("cleanAnalysisCheck"));
    layout->addWidget(m_cleanAnalysisCheck);
    layout->addStretch();
    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &AnnotationDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &AnnotationDialog::reject);

    // Each call places its second widget directly after its first, so the calls must run from the
    // front of the chain to its end.
    setTabOrder(m_inaccuraciesCheck, m_scopeCombo);
    setTabOrder(m_scopeCombo, m_colorCombo);
    setTabOrder(m_colorCombo, m_movesCombo);
    setTabOrder(m_movesCombo, m_movesEdit);
    setTabOrder(m_movesEdit, m_storeAllCheck);
    setTabOrder(m_storeAllCheck, m_cleanAnalysisCheck);

    // Pairs each editor with its setting. The scope chooser is not among them, so this mapper does
    // not tie the scope to a setting.
    m_mapper = new ConfigurationMapper(this);
    m_mapper->add(m_timeWidget->optionCombo(), Configuration::analysisTimeMode);
    m_mapper->add(m_timeSpin, Configuration::analysisTime);
    m_mapper->add(m_gameTimeSpin, Configuration::analysisGameTime);
    m_mapper->add(m_depthSpin, Configuration::analysisDepth);
    m_mapper->add(m_colorCombo, Configuration::analysisColor);
    m_mapper->add(m_movesCombo, Configuration::analysisMoves);
    m_mapper->add(m_movesEdit, Configuration::analysisMovesRange);
    m_mapper->add(m_engineChooser->comboBox(), Configuration::analysisAnnotationEngine);
    m_mapper->add(m_cleanAnalysisCheck, Configuration::analysisOverwrite);
    m_mapper->add(m_inaccuraciesCheck, Configuration::analysisShowInaccuracies);
    m_mapper->add(m_storeAllCheck, Configuration::analysisStoreAll);

    connect(m_timeWidget, &OptionWidget::currentIndexChanged, this, &AnnotationDialog::toggleInaccuracies);
    connect(m_depthSpin, &QSpinBox::valueChanged, this, &AnnotationDialog::toggleInaccuracies);
    connect(m_movesCombo, &QComboBox::currentIndexChanged, this, &AnnotationDialog::toggleMoves);
    connect(m_movesEdit, &QLineEdit::editingFinished, this, &AnnotationDialog::editMoves);
    // The start state may not have raised a signal since the connections were made, so it is
    // applied by hand. The move field is shown or hidden directly because toggleMoves() would also
    // pull the keyboard focus to it.
    toggleInaccuracies();
    m_movesEdit->setVisible(m_movesCombo->currentIndex() != 0);
}

// The mode chooser: a list of the time modes with the editor of the chosen one beside it.
void AnnotationDialog::buildModeChooser(QWidget *parent)
{
    // The order of the add calls fixes the mode numbers: toggleInaccuracies() and configuration()
    // compare the current index with BlunderCheck, TimePerMove, TimePerGame and FixedDepth. A new
    // mode inserted in the middle would shift the ones after it, and the mapped mode setting with
    // them.
    m_timeWidget = new OptionWidget(parent);
    m_timeWidget->setObjectName(QStringLiteral("timeOptions"));
    m_timeWidget->optionCombo()->setObjectName(QStringLiteral("timeWidget"));
    m_timeWidget->addEmptyWidget(tr("Blunder check"));
    m_timeSpin = m_timeWidget->addSpinBox(tr("Average time per move"), 1, 360, tr(" s."));
    m_gameTimeSpin = m_timeWidget->addSpinBox(tr("Average time per game"), 1, 6000, tr(" min."));
    m_depthSpin = m_timeWidget->addSpinBox(tr("Fixed search depth"), 10, 50, tr(" plies"));
}

// Removes the entry by its stored value. Hiding a scope that is already gone does nothing, as
// findData() then returns -1.
void AnnotationDialog::hideScope(Scope scope)
{
    const int index = m_scopeCombo->findData(scope);
    if (index >= 0)
        m_scopeCombo->removeItem(index);
}

void AnnotationDialog::setScope(Scope scope)
{
    m_scopeCombo->setCurrentIndex(scope);
}

// Reads the item data, not the row. With no entry left the data is invalid and converts to 0.
AnnotationDialog::Scope AnnotationDialog::scope() const
{
    return Scope(m_scopeCombo->currentData().toInt());
}

// Runs on a change of mode or of depth. At a fixed depth the box is available from 15 plies up; 14
// still counts as shallow. Disabling leaves the check mark as it was, so it returns with its old
// state when the mode changes back.
void AnnotationDialog::toggleInaccuracies()
{
    switch (m_timeWidget->currentIndex()) {
    case TimePerMove:
    case TimePerGame:
        m_inaccuraciesCheck->setEnabled(true);
        break;
    case FixedDepth:
        m_inaccuraciesCheck->setEnabled(m_depthSpin->value() > shallowDepth);
        break;
    default:
        m_inaccuraciesCheck->setEnabled(false);
    }
}

// The text stays in the field while it is hidden; configuration() reads it only when the second
// entry is chosen.
void AnnotationDialog::toggleMoves()
{
    const bool selected = m_movesCombo->currentIndex() == 1;
    m_movesEdit->setVisible(selected);
    if (selected)
        m_movesEdit->setFocus();
}

// Turns typed text into "first-last", "first-" for an open end, or an empty string. "10 : 20"
// becomes "10-20", "12" becomes "12-", and a reversed "20-10" keeps only its start as "20-". Parts
// after the second are ignored. Applying it to its own result changes nothing.
QString AnnotationDialog::normalizedRange(const QString &text)
{
    // Colons, en dashes and blanks all separate; a run of them counts as one separator.
    static const QRegularExpression separators(QStringLiteral("[:\u2013 -]+"));
    QString range = text.trimmed();
    range.replace(separators, QStringLiteral("-"));
    const QStringList parts = range.split(QLatin1Char('-'));
    QList<uint> numbers;
    for (const QString &part : parts) {
        bool ok = false;
        const uint number = part.toUInt(&ok, 10);
        // Text that is no number counts as 0, as does the empty part before a leading or after a
        // trailing separator: "-20" gives 0 and 20, hence "0-20".
        numbers.append(ok ? number : 0);
    }
    if (numbers.size() >= 2 && numbers[0] <= numbers[1])
        return QStringLiteral("%1-%2").arg(numbers[0]).arg(numbers[1]);
    // split() returns at least one part even for empty text, so the first number exists. Reaching
    // this point means that there is no second number or that it is smaller than the first.
    if (numbers[0] != 0)
        return QStringLiteral("%1-").arg(numbers[0]);
    return QString();
}

void AnnotationDialog::editMoves()
{
    // setText() does not emit editingFinished, so this does not call itself again.
    m_movesEdit->setText(normalizedRange(m_movesEdit->text()));
}

// Collects the current widget values into a new object and changes nothing in the dialog. It
// expects the move field in the hyphen form written by editMoves().
AnnotatorConfiguration AnnotationDialog::configuration() const
{
    AnnotatorConfiguration result;
    // An empty engine list has no current row; the engine data then stays as the configuration's
    // constructor left it.
    if (m_engineChooser->comboBox()->currentIndex() >= 0)
        result.setEngineData(m_engineChooser->engineData());
    result.setColor(Color(m_colorCombo->currentIndex()));
    const int mode = m_timeWidget->currentIndex();
    // The mode is tested as well because the box keeps its check mark while blunder check disables
    // it.
    result.setShowInaccuracies(m_inaccuraciesCheck->isChecked() && mode != BlunderCheck);
    result.setOverwrite(m_cleanAnalysisCheck->isChecked());
    result.setStoreAll(m_storeAllCheck->isChecked());
    if (m_movesCombo->currentIndex() == 1) {
        const QStringList parts = m_movesEdit->text().split(QLatin1Char('-'));
        const int first = parts.value(0).toInt();
        // value() gives an empty string for a missing part, which converts to 0. So "12-" yields
        // first 12 and last 0, and the end becomes lastMove; an empty field yields 0 to lastMove.
        int last = parts.value(1).toInt();
        if (last <= 0 || last < first)
            last = AnnotatorConfiguration::lastMove;
        result.setMovesRange(first, last);
    }
    switch (mode) {
    case TimePerMove:
        // The analysis takes milliseconds: 5 seconds become 5000.
        result.setTimePerMove(m_timeSpin->value() * 1000);
        break;
    case TimePerGame:
        // Minutes to milliseconds; the largest entry, 6000 minutes, gives 360,000,000, which still
        // fits a 32-bit int.
        result.setTimePerGame(m_gameTimeSpin->value() * 60000);
        break;
    case FixedDepth:
        result.setDepth(m_depthSpin->value());
        break;
    default:
        // Blunder check has no editor of its own and uses the fixed short time; an index outside
        // the known modes ends here too.
        result.setTimePerMove(blunderCheckTime);
    }
    return result;
}
