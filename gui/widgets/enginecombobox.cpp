/*
 * Shows a drop-down of engines restored from the settings, with a button that opens an options
 * dialog for the selected one. Combo row i stands for record i of the restored list, so both must
 * keep the same order and length. Changes to a record stay in this widget's copy, which callers
 * read back through engineData().
 */
#include "enginecombobox.h"

#include "dialogrunners.h"

#include <messagedialog.h>

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>

EngineComboBox::EngineComboBox(QWidget *parent)
    : QWidget(parent)
    , m_combo(new QComboBox(this))
    , m_button(new QToolButton(this))
{
    m_engines.restore(EngineList::settingsGroup);
    for (EngineData &record : m_engines)
        record.restoreCommonOptions();
    for (const EngineData &record : std::as_const(m_engines))
        m_combo->addItem(record.label());
    updateIcon();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_combo);
    layout->addWidget(m_button);
    // Connected after the combo is filled, because adding the first item already changes the
    // current index and would emit engineChanged.
    connect(m_combo, &QComboBox::currentIndexChanged, this, &EngineComboBox::engineChanged);
    connect(m_button, &QToolButton::clicked, this, &EngineComboBox::configureEngine);
}

void EngineComboBox::updateIcon()
{
    QPixmap pixmap(QStringLiteral(":images/engine_settings.png"));
    // The shipped glyph is dark grey: on a dark palette it takes the buttons' text colour.
    const QPalette colors = palette();
    const QColor text = colors.color(QPalette::ButtonText);
    if (!pixmap.isNull() && text.lightness() > colors.color(QPalette::Button).lightness()) {
        QPainter painter(&pixmap);
        // SourceIn keeps the glyph's transparency and replaces just its colour.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(pixmap.rect(), text);
    }
    m_button->setIcon(QIcon(pixmap));
}

void EngineComboBox::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        updateIcon();
}

EngineData EngineComboBox::engineData() const
{
    const int index = m_combo->currentIndex();
    if (index < 0 || index >= m_engines.size()) {
        // With no row selected the caller gets a blank record marked to use defaults.
        EngineData none;
        none.setUseDefaults(true);
        return none;
    }
    return m_engines.at(index);
}

void EngineComboBox::setEngine(const QString &label, const EngineData &record)
{
    const int index = m_combo->findText(label, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // An unknown label falls back to the first row, and the passed record is dropped.
    if (index < 0) {
        m_combo->setCurrentIndex(0);
        return;
    }
    m_combo->setCurrentIndex(index);
    if (record.isValid() && index < m_engines.size())
        m_engines[index] = record;
}

void EngineComboBox::configureEngine()
{
    const int index = m_combo->currentIndex();
    if (index < 0 || index >= m_engines.size())
        return;
    // Works on a copy, so a failed option query or a cancelled dialog leaves the listed record as
    // it was.
    EngineData record = m_engines.at(index);
    if (!record.retrieveOptionList()) {
        MessageDialog::error(tr("Cannot retrieve a list of options."), tr("Error"));
        return;
    }
    const std::optional<EngineData> result = DialogRunners::engineOptions(this, record, DialogRunners::PlainMode);
    if (!result)
        return;
    m_engines[index] = *result;
    emit engineConfigured();
}
