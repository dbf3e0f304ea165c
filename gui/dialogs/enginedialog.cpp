/*
 * Shows an engine's options as name and value rows, with its label, hash and remote settings and a
 * page about the engine. setEngineData() keeps two copies of the record: m_data, into which
 * engineData() gathers the widgets' values, and m_initialData, which stays as given. With an
 * engine set by setEngine(), accept() and reject() pass the edited or the initial record to
 * applyChanges(). Without one, the edits leave the dialog only through engineData().
 */
#include "enginedialog.h"

#include <configurationmapper.h>
#include <dialogrunners.h>
#include <engine.h>
#include <notification.h>
#include <os.h>
#include <tabwidget.h>

#include <uciitemdelegate.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// The name cells double as keys: the loops over the rows look options up in m_data by this text.
constexpr int nameColumn = 0;
constexpr int valueColumn = 1;

// The value is inserted as HTML, so callers escape it first. Passing both to one arg() call keeps
// a "%2" inside a name from being replaced.
QString line(const QString &name, const QString &value)
{
    return QStringLiteral("<b>%1:</b> %2<br>").arg(name, value);
}

} // namespace

EngineDialog::EngineDialog(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("EngineDialog"));
    resize(518, 393);
    auto *layout = new QVBoxLayout(this);
    m_tabWidget = new TabWidget(this);
    m_tabWidget->setObjectName(QStringLiteral("tabWidget"));
    layout->addWidget(m_tabWidget);

    auto *configurationTab = new QWidget(m_tabWidget);
    configurationTab->setObjectName(QStringLiteral("configurationTab"));
    auto *configurationLayout = new QVBoxLayout(configurationTab);
    auto *labelRow = new QHBoxLayout;
    m_labelLabel = new QLabel(tr("Displayed name:"), configurationTab);
    m_labelLabel->setObjectName(QStringLiteral("labelLabel"));
    labelRow->addWidget(m_labelLabel);
    m_labelEdit = new QLineEdit(configurationTab);
    m_labelEdit->setObjectName(QStringLiteral("labelEdit"));
    m_labelLabel->setBuddy(m_labelEdit);
    labelRow->addWidget(m_labelEdit);
    configurationLayout->addLayout(labelRow);
    m_tableWidget = new QTableWidget(0, 2, configurationTab);
    m_tableWidget->setObjectName(QStringLiteral("tableWidget"));
    m_tableWidget->setHorizontalHeaderLabels({tr("Name"), tr("Value")});
    m_tableWidget->verticalHeader()->hide();
    m_tableWidget->verticalHeader()->setDefaultSectionSize(24);
    m_tableWidget->horizontalHeader()->resizeSection(nameColumn, 200);
    m_tableWidget->horizontalHeader()->setStretchLastSection(true);
    m_tableWidget->setSelectionMode(QAbstractItemView::NoSelection);
    m_tableWidget->setWordWrap(false);
    // Rows of options left at their defaults are hidden: a scroll bar counting items would
    // count them too, one counting pixels matches the rows shown.
    m_tableWidget->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_tableWidget->setEditTriggers(QAbstractItemView::AllEditTriggers);
    configurationLayout->addWidget(m_tableWidget);
    m_hashCheckBox = new QCheckBox(tr("Use default hash and tablebase settings"), configurationTab);
    m_hashCheckBox->setObjectName(QStringLiteral("hashCheckBox"));
    configurationLayout->addWidget(m_hashCheckBox);
    m_remoteCheck = new QCheckBox(tr("This engine runs on another computer"), configurationTab);
    m_remoteCheck->setObjectName(QStringLiteral("remoteCheck"));
    configurationLayout->addWidget(m_remoteCheck);
    m_tabWidget->addTab(configurationTab, tr("Configuration"));

    auto *aboutTab = new QWidget(m_tabWidget);
    aboutTab->setObjectName(QStringLiteral("aboutTab"));
    auto *aboutLayout = new QVBoxLayout(aboutTab);
    m_infoLabel = new QLabel(tr("About:"), aboutTab);
    m_infoLabel->setObjectName(QStringLiteral("infoLabel"));
    aboutLayout->addWidget(m_infoLabel);
    m_infoText = new QTextBrowser(aboutTab);
    m_infoText->setObjectName(QStringLiteral("infoText"));
    m_infoText->setOpenLinks(false);
    aboutLayout->addWidget(m_infoText);
    m_messagesLabel = new QLabel(tr("Recent engine messages:"), aboutTab);
    m_messagesLabel->setObjectName(QStringLiteral("messagesLabel"));
    aboutLayout->addWidget(m_messagesLabel);
    m_messagesText = new QPlainTextEdit(aboutTab);
    m_messagesText->setObjectName(QStringLiteral("messagesText"));
    m_messagesText->setReadOnly(true);
    aboutLayout->addWidget(m_messagesText);
    m_tabWidget->addTab(aboutTab, tr("About engine"));
    m_tabWidget->setCurrentIndex(0);

    m_buttonBox = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &EngineDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &EngineDialog::reject);
    connect(m_buttonBox, &QDialogButtonBox::clicked, this, &EngineDialog::onButtonPressed);
    connect(m_hashCheckBox, &QCheckBox::toggled, this, &EngineDialog::toggleDefaults);

    setTabOrder(m_labelEdit, m_tableWidget);
    setTabOrder(m_tableWidget, m_hashCheckBox);
    setTabOrder(m_hashCheckBox, m_remoteCheck);
    setTabOrder(m_remoteCheck, m_infoText);
    setTabOrder(m_infoText, m_messagesText);
    setTabOrder(m_messagesText, m_tabWidget);

    setEditableLabel(false);
    m_delegate = new UciItemDelegate(m_data, m_tableWidget);
    m_tableWidget->setItemDelegateForColumn(1, m_delegate);
    connect(m_delegate, &UciItemDelegate::buttonClicked, this, &EngineDialog::buttonClicked);
    m_mapper = new ConfigurationMapper(this);
}

// Registers a function that runs the dialog modally on a record alone. No engine is set, so
// accept() has nothing to send, and the caller gets the edited record or, after Cancel, nullopt.
// Only list mode shows the label field.
void EngineDialog::installRunner()
{
    DialogRunners::setEngineOptions([](QWidget *parent, const EngineData &data,
                                       DialogRunners::EngineOptionsMode mode) -> std::optional<EngineData> {
        EngineDialog dialog(parent);
        const bool listed = mode == DialogRunners::ListMode;
        dialog.setEngineData(data, listed ? GlobalSettings : CurrentSettings);
        dialog.setEditableLabel(listed);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.engineData();
    });
}

// m_engine has to be set before setEngineData(), which asks it whether button options can be
// shown. An engine that isn't running has its option list fetched first, to fill the table.
void EngineDialog::setEngine(Engine *engine)
{
    m_engine = engine;
    if (!engine->isRunning())
        engine->engineData().retrieveOptionList();
    setEngineData(engine->engineData(), CurrentSettings);
}

QString EngineDialog::aboutText(const EngineData &data)
{
    // Names, paths and the about text come from the engine: shown as text, never as markup.
    QString text;
    if (!data.optionNames().isEmpty())
        text += line(tr("Name"), data.originalName().toHtmlEscaped());
    if (!data.author().isEmpty())
        text += line(tr("Author"), data.author().toHtmlEscaped());
    text += line(tr("Executable"), data.executable().toHtmlEscaped());
    // Trimmed so that a trailing line break doesn't make one line count as several, and escaped
    // before the line breaks go in as markup.
    QString about = data.option(QStringLiteral("UCI_EngineAbout")).defaultValue().toString().trimmed();
    about = about.toHtmlEscaped();
    // A text of one line is broken after its sentences: "Strong engine. Free software." becomes
    // two lines. A text with line breaks of its own keeps those.
    if (!about.contains(QLatin1Char('\n')))
        about.replace(QStringLiteral(". "), QStringLiteral(".<br>"));
    else
        about.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
    if (!about.isEmpty())
        text += QStringLiteral("<b>%1</b>:<br>%2").arg(tr("About"), about);
    return text;
}

// Fills the whole form and may be called again, as the old rows are dropped first. m_data must be
// set before setMode(), whose title uses the label.
void EngineDialog::setEngineData(const EngineData &record, Mode mode)
{
    m_initialData = record;
    m_data = record;
    setMode(mode);
    m_labelEdit->setText(m_data.label());
    m_infoText->setHtml(aboutText(m_data));
    const QList<QString> messages = m_data.infoStrings();
    m_messagesText->setPlainText(messages.join(QLatin1Char('\n')));
    m_messagesLabel->setVisible(!messages.isEmpty());
    m_messagesText->setVisible(!messages.isEmpty());

    const bool ready = m_engine && m_engine->isReady();
    m_tableWidget->setRowCount(0);
    for (const QString &name : m_data.optionNames()) {
        const EngineOption option = m_data.option(name);
        // Button options are listed only for a ready engine, since buttonClicked() does nothing
        // without one. An option without a row is passed by in the row loop of engineData().
        if (!option.isVisible() || (option.type() == EngineOption::Button && !ready))
            continue;
        const int row = m_tableWidget->rowCount();
        m_tableWidget->insertRow(row);
        auto *nameItem = new QTableWidgetItem(name);
        nameItem->setFlags(nameItem->flags() & ~Qt::ItemIsEditable);
        m_tableWidget->setItem(row, nameColumn, nameItem);
        auto *valueItem = new QTableWidgetItem(option.current().toString());
        if (option.isEditable()) {
            // The tooltip is rich text, so the default is escaped; without that even the
            // placeholder in angle brackets would vanish as a tag.
            const QString fallback = option.defaultValue().toString();
            valueItem->setToolTip(
                tr("Default value: <b>%1</b>").arg((fallback.isEmpty() ? tr("<empty>") : fallback).toHtmlEscaped()));
        } else
            valueItem->setFlags(valueItem->flags() & ~Qt::ItemIsEditable);
        m_tableWidget->setItem(row, valueColumn, valueItem);
    }
    m_hashCheckBox->setChecked(m_data.useDefaults());
    m_remoteCheck->setChecked(m_data.isRemote());
    // setChecked() emits toggled only when the state changes, so the call is needed to hide rows
    // when the box already had the right state.
    toggleDefaults();
}

void EngineDialog::setMode(Mode mode)
{
    m_mode = mode;
    //: %1 is an engine name
    setWindowTitle(mode == CurrentSettings ? tr("Configure current settings of %1").arg(m_data.label())
                                           : tr("Configure global settings of %1").arg(m_data.label()));
}

// A hidden label field still counts: engineData() reads it and gets the label setEngineData() put
// there.
void EngineDialog::setEditableLabel(bool editable)
{
    m_labelLabel->setVisible(editable);
    m_labelEdit->setVisible(editable);
}

void EngineDialog::setReadOnly(bool readOnly)
{
    m_tableWidget->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers : QAbstractItemView::AllEditTriggers);
    m_hashCheckBox->setEnabled(!readOnly);
    m_buttonBox->button(QDialogButtonBox::RestoreDefaults)->setVisible(!readOnly);
    m_delegate->setButtonsEnabled(!readOnly);
}

// Hides rows without removing them, so engineData() and the restore button still cover them.
// Whether a value is a default is asked of m_data, not of the cell text.
void EngineDialog::toggleDefaults()
{
    const bool defaults = m_hashCheckBox->isChecked();
    m_data.setUseDefaults(defaults);
    for (int row = 0; row < m_tableWidget->rowCount(); ++row) {
        const QString name = m_tableWidget->item(row, nameColumn)->text();
        m_tableWidget->setRowHidden(row, defaults && m_data.hasDefaultValue(name));
    }
}

void EngineDialog::setValueText(int row, const QString &text)
{
    m_tableWidget->item(row, valueColumn)->setText(text);
}

// The box reports clicks on OK and Cancel here too, but only RestoreDefaults has the reset role.
// Just the cells change; m_data keeps its values until engineData() runs.
void EngineDialog::onButtonPressed(QAbstractButton *button)
{
    if (m_buttonBox->buttonRole(button) != QDialogButtonBox::ResetRole || m_tableWidget->rowCount() == 0)
        return;
    for (int row = 0; row < m_tableWidget->rowCount(); ++row) {
        const QString name = m_tableWidget->item(row, nameColumn)->text();
        setValueText(row, m_data.option(name).defaultValue().toString());
    }
}

// Not a plain getter: it writes the cells, hidden rows included, the check boxes and the label
// into m_data before returning a copy.
EngineData EngineDialog::engineData()
{
    for (int row = 0; row < m_tableWidget->rowCount(); ++row)
        m_data.setOptionValue(m_tableWidget->item(row, nameColumn)->text(), m_tableWidget->item(row, valueColumn)->text());
    m_data.setUseDefaults(m_hashCheckBox->isChecked());
    m_data.setRemote(m_remoteCheck->isChecked());
    m_data.restoreCommonOptions();
    m_data.setLabel(m_labelEdit->text());
    return m_data;
}

// Brings the engine to a record by sending only the options that differ, so changing Hash from 128
// to 256 in one row causes one setOption() call.
void EngineDialog::applyChanges(const EngineData &record)
{
    if (!m_engine)
        return;
    m_engine->setUseDefaults(record.useDefaults());
    // A copy, so the loop compares with the values from before the first setOption() call.
    const EngineData held = m_engine->engineData();
    // With equal records a busy engine isn't interrupted; otherwise it is stopped first, as UCI
    // engines take options while not searching.
    if (held == record)
        return;
    if (m_engine->isBusy())
        m_engine->stop();
    m_engine->engineData().setRemote(m_remoteCheck->isChecked());
    for (const QString &name : record.optionNames()) {
        const QVariant value = record.option(name).current();
        if (value != held.optionValue(name))
            m_engine->setOption(name, value);
    }
}

// exec() returns only after this method ends, so a caller that then asks engineData() gets the
// lowered thread count, although the dialog is closed first.
void EngineDialog::accept()
{
    Dialog::accept();
    EngineData record = engineData();
    // The core count is that of this computer, so it is no limit for a remote engine. With 16
    // threads entered and 8 available, 8 is used.
    if (record.supportsFeature(EngineData::ThreadCount) && !record.isRemote()) {
        const QString option = record.threadOption();
        const int threads = record.currentValue(option).toInt();
        const int available = OS::availableThreads();
        if (threads > available) {
            // The cell has to change as well, since the next engineData() call copies cells into
            // m_data and would bring the old number back.
            for (int row = 0; row < m_tableWidget->rowCount(); ++row) {
                if (m_tableWidget->item(row, nameColumn)->text() == option)
                    setValueText(row, QString::number(available));
            }
            m_data.setOptionValue(option, available);
            record = m_data;
            Notification::message(tr("Threads decreased to %1 system cores").arg(available), QApplication::activeWindow());
        }
    }
    applyChanges(record);
}

// Needed even though nothing was confirmed: buttonClicked() may already have sent edited values to
// the engine, and this takes the options back.
void EngineDialog::reject()
{
    applyChanges(m_initialData);
    Dialog::reject();
}

// Sends the pending edits first, so that the button's action runs with the values shown in the
// table. The empty QVariant is there because a UCI button option has no value.
void EngineDialog::buttonClicked(const QString &name)
{
    if (!m_engine || !m_engine->isReady())
        return;
    applyChanges(engineData());
    m_engine->setOption(name, QVariant());
}
