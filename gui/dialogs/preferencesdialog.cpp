/*
 * Builds the tabbed preferences dialog, fills it from the configuration and writes it back.
 * Settings take two routes: plain controls are bound to their keys in bindSettings() and stored by
 * the mapper, while themes, colours, fonts, animation speed, language and engines are read by
 * restoreSettings() and written by saveSettings(). The constructor must create the pages first,
 * then bind, then restore, and only then connect the preview signals. The board preview is painted
 * from the current state of the controls, so a change shows at once without being stored. Apply
 * saves both routes and emits reconfigure(); OK saves them in accept().
 */
#include "preferencesdialog.h"

#include "enginedialog.h"
#include "messagedialog.h"
#include "shortcuttablewidget.h"
#include "webpage.h"

#include <addremovebutton.h>
#include <analysiscache.h>
#include <board.h>
#include <colorlist.h>
#include <configuration.h>
#include <configurationmapper.h>
#include <eboarddiscovery.h>
#include <enginelistwidget.h>
#include <fontedit.h>
#include <gameboardview.h>
#include <guiinformation.h>
#include <hashspinbox.h>
#include <os.h>
#include <palette.h>
#include <pathedit.h>
#include <piecetheme.h>
#include <services.h>
#include <squaretheme.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMap>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#ifndef TQP_EBOARD_HELP
// The guard lets a build define another address. It has to be a string literal, because
// eboardHelpAddress() wraps it in QStringLiteral.
#define TQP_EBOARD_HELP "https://help.quillonpro.example/eboards.html"
#endif

namespace {

// Black is to move, and the white knight on e2 has just arrived there. The constructor marks that
// move by its squares, so another position here needs another last move there.
const char previewFen[] = "1r4nk/1p1qb2p/3p1r2/p1pPp3/2P1Pp2/5P1P/PP1QNBRK/5R2 b - - 3 30";

// Sets the object name and returns the same pointer with its own type, so that a widget can be
// created, named and assigned to a member in one expression.
template<class T>
T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QGroupBox *group(const QString &title, const char *name, QWidget *parent)
{
    return named(new QGroupBox(title, parent), name);
}

// A layout constructed with a parent installs itself on that widget, so this may be called once
// for a widget that has no layout yet.
QFormLayout *formLayout(QWidget *parent)
{
    auto *layout = new QFormLayout(parent);
    layout->setContentsMargins(11, 11, 11, 11);
    layout->setSpacing(6);
    return layout;
}

// The order of the items carries meaning: some callers cast the current index to an enum, and the
// bound boxes are handed to the mapper with their items already in this order.
QComboBox *combo(const QStringList &items, const char *name, QWidget *parent)
{
    auto *box = named(new QComboBox(parent), name);
    box->addItems(items);
    return box;
}

// The range is set at creation because a spin box clamps whatever value it is given; with Qt's
// default maximum of 99 a later value of 400 would be cut.
QSpinBox *spin(int minimum, int maximum, const char *name, QWidget *parent)
{
    auto *box = named(new QSpinBox(parent), name);
    box->setRange(minimum, maximum);
    return box;
}

QCheckBox *check(const QString &text, const char *name, QWidget *parent)
{
    return named(new QCheckBox(text, parent), name);
}

QWidget *page(const char *name, QWidget *parent)
{
    return named(new QWidget(parent), name);
}

} // namespace

// The order of the steps matters. The pages create the member widgets that the rest of the
// constructor uses, the boxes get their items and limits before bindSettings(), and
// restoreSettings() runs before the preview signals are connected.
PreferencesDialog::PreferencesDialog(QWidget *parent)
    : Dialog(parent)
{
    setObjectName(QStringLiteral("PreferencesDialog"));
    setWindowTitle(tr("Preferences"));
    setModal(true);
    resize(903, 749);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(11, 11, 11, 11);
    grid->setSpacing(6);
    m_tabWidget = named(new QTabWidget(this), "tabWidget");
    grid->addWidget(m_tabWidget, 0, 0);
    m_buttonBox = named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply,
                                             Qt::Horizontal, this),
                        "buttonBox");
    grid->addWidget(m_buttonBox, 1, 0);
    // Only OK and Cancel are reached by these two signals. Apply has a role of its own that emits
    // neither, so its button is connected separately further down.
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &PreferencesDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &PreferencesDialog::reject);

    m_tabWidget->addTab(buildBoardPage(), tr("Board"));
    m_tabWidget->addTab(buildNotationPage(), tr("Notation"));
    m_tabWidget->addTab(buildMovesPage(), tr("Moves"));
    m_tabWidget->addTab(buildEnginesPage(), tr("&Engines"));
    m_tabWidget->addTab(buildAdvancedPage(), tr("A&dvanced"));
    // The shortcuts page is kept but not offered.
    m_tabWidget->setTabVisible(m_tabWidget->addTab(buildShortcutsPage(), tr("&Shortcuts")), false);
    // Both themes are plain objects owned by the dialog and deleted in its destructor. They must
    // exist before restoreSettings(), which loads them and hands them to the board view.
    m_pieceTheme = new PieceTheme;
    m_squareTheme = new SquareTheme;

    // The discovery object is shared and not owned here. The connections name the dialog as
    // receiver, so Qt drops them when the dialog is destroyed.
    EboardDiscovery *eboard = EboardDiscovery::instance();
    connect(eboard, &EboardDiscovery::listUpdated, this, &PreferencesDialog::updateEboard);
    // A board disconnected starts the manager over without a new list: that is its report.
    connect(eboard, &EboardDiscovery::disconnected, this, &PreferencesDialog::updateEboard);
    connect(m_detectButton, &QPushButton::clicked, this, &PreferencesDialog::detectEboard);

    m_notationColorLabel->setText(Palette::isDark() ? tr("Colors for Dark mode:") : tr("Colors for Light mode:"));
    m_buttonBox->button(QDialogButtonBox::Ok)->setFocus();
    Board preview;
    preview.fromFen(QString::fromLatin1(previewFen));
    m_boardView->setBoard(preview);
    // Squares count from a1 = 0 along the ranks: c3 is 2 * 8 + 2 = 18 and e2 is 1 * 8 + 4 = 12.
    m_boardView->setLastMove(Move(18, 12)); // c3-e2, the move that led here
    connect(m_boardView, &GameBoardView::moveMade, this, [this](Move move) {
        // Played on the preview only: nothing of it is stored.
        m_boardView->addMove(move);
    });
    // Caps the button at its natural width, so that it does not stretch across the whole colour
    // column.
    m_boardColorsButton->setMaximumWidth(m_boardColorsButton->sizeHint().width());

    m_tablebasePathEdit->setCategory(QStringLiteral("Tablebase"));
    m_tablebasePathEdit->setMode(PathEdit::FolderListMode);
    m_syzygyPathEdit->setCategory(QStringLiteral("Syzygy"));
    m_syzygyPathEdit->setMode(PathEdit::FolderListMode);

    // Both entries come from one translated text with the two keys swapped, and NativeText spells
    // the keys as the platform does. The box was created empty by buildMovesPage() and must hold
    // its entries, in this order, before bindSettings() ties it to its key.
    const QString modified = QKeySequence(Qt::ControlModifier | Qt::Key_Right).toString(QKeySequence::NativeText);
    const QString plain = QKeySequence(Qt::Key_Right).toString(QKeySequence::NativeText);
    m_variationCombo->addItem(tr("Show on %1, don't show on %2").arg(modified, plain));
    m_variationCombo->addItem(tr("Show on %1, don't show on %2").arg(plain, modified));

    // The hash may take all memory but 2048 MB, or half of it where that is more, which is the
    // case below 4096 MB. With 16384 the limit is max(14336, 8192) = 14336, with 3000 it is
    // max(952, 1500) = 1500. The clamp to the largest int keeps the conversion from overflowing.
    const qint64 memory = OS::physicalMemory();
    const int hashLimit = int(std::min<qint64>(std::max(memory - 2048, memory / 2), std::numeric_limits<int>::max()));
    m_hashSpin->setMaximum(hashLimit);
    // The endgame cache may have an eighth of the hash limit: 14336 gives 1792.
    m_nalimovCacheSpin->setMaximum(hashLimit / 8);

    m_tabWidget->setCurrentIndex(0);
    // The languages have to be in the box before restoreSettings(), which looks for the stored
    // code among them.
    addLanguages();

    connect(m_addRemoveEngine, &AddRemoveButton::add, this, &PreferencesDialog::addEngine);
    connect(m_addRemoveEngine, &AddRemoveButton::remove, this, &PreferencesDialog::removeEngine);
    connect(m_engineList, &QListWidget::itemActivated, m_engineList, &EngineListWidget::configureEngine);
    // The model's signals are used because rows can come and go by dropping as well as by the
    // buttons. Both are sent after the change, so count() is already up to date in the slot.
    connect(m_engineList->model(), &QAbstractItemModel::rowsInserted, this, &PreferencesDialog::updateActionButton);
    connect(m_engineList->model(), &QAbstractItemModel::rowsRemoved, this, &PreferencesDialog::updateActionButton);
    // The menu stays the property of the engine list; setMenu() does not take it over. The button
    // is disabled until updateActionButton() finds an engine.
    m_actionButton->setMenu(m_engineList->menu());
    m_actionButton->setEnabled(false);
    connect(m_clearCacheButton, &QPushButton::clicked, this, &PreferencesDialog::clearAnalysisCache);

    // Every bound widget must exist by now, with its items and range in place.
    bindSettings();
    connect(m_buttonBox->button(QDialogButtonBox::Apply), &QPushButton::clicked, this, [this] {
        // The mapper goes first: saveSettings() ends by writing the configuration to disk, and the
        // bound values have to be in it by then. The signal comes last, so that listeners read the
        // new values.
        m_mapper->save();
        saveSettings();
        emit reconfigure();
    });

    // Runs before the connections below, so filling the boxes does not redraw the preview at each
    // step; it draws the preview once at its own end.
    restoreSettings();
    connect(m_pieceThemeCombo, &QComboBox::currentIndexChanged, this, &PreferencesDialog::updateBoardPieces);
    connect(m_pieceEffect, &QComboBox::currentIndexChanged, this, &PreferencesDialog::updateBoardPieces);
    connect(m_boardThemeCombo, &QComboBox::currentIndexChanged, this, [this] {
        // The rows for the light and dark squares are shown or hidden first, then the squares are
        // reloaded for the chosen style.
        adjustColorList();
        updateBoardSquares();
    });
    connect(m_boardColorsList, &ColorList::colorChanged, this, &PreferencesDialog::updateBoardPreview);
    connect(m_boardColorsButton, &QPushButton::clicked, m_boardColorsList, &ColorList::resetColors);
    // The check box for the best move is left out because updateBoardPreview() does not read it.
    for (QCheckBox *box : {m_boardFrameCheck, m_coordinateCheck, m_materialBalanceCheck, m_highlightCheck})
        connect(box, &QCheckBox::toggled, this, &PreferencesDialog::updateBoardPreview);
    connect(m_blindCombo, &QComboBox::currentIndexChanged, this, &PreferencesDialog::updateBoardPreview);
    connect(m_notationButton, &QPushButton::clicked, m_notationColorList, &ColorList::resetColors);
    // The label has no text until this call, and a board may already be connected when the dialog
    // opens.
    updateEboard();
}

// The board view is a child widget, but deleting it here is sound: a deleted child leaves its
// parent, so the base class does not delete it a second time.
PreferencesDialog::~PreferencesDialog()
{
    // The preview paints with the themes: it goes first.
    delete m_boardView;
    delete m_squareTheme;
    delete m_pieceTheme;
}

QString PreferencesDialog::eboardHelpAddress()
{
    return QStringLiteral(TQP_EBOARD_HELP);
}

// Puts the colours and check boxes in a narrow left column and the preview with its theme boxes on
// the right. Both theme boxes are created empty here and filled by restoreSettings().
QWidget *PreferencesDialog::buildBoardPage()
{
    QWidget *tab = page("tabGeneral", m_tabWidget);
    auto *layout = new QHBoxLayout(tab);
    layout->setContentsMargins(12, 0, 12, 12);
    auto *colorLayout = new QVBoxLayout;
    colorLayout->setObjectName(QStringLiteral("colorLayout"));
    auto *colorsLabel = named(new QLabel(tr("&Colors:"), tab), "boardColorslabel");
    colorLayout->addWidget(colorsLabel);
    m_boardColorsList = named(new ColorList(tab), "boardColorsList");
    m_boardColorsList->setMaximumWidth(250);
    // A buddy receives the focus when the label's mnemonic, the letter after the ampersand, is
    // pressed.
    colorsLabel->setBuddy(m_boardColorsList);
    colorLayout->addWidget(m_boardColorsList);
    m_boardColorsButton = named(new QPushButton(tr("Reset colors"), tab), "boardColorsButton");
    colorLayout->addWidget(m_boardColorsButton);
    colorLayout->addSpacing(8);
    m_bestMoveCheck = check(tr("Show best move"), "bestMoveCheck", tab);
    m_highlightCheck = check(tr("Show last move"), "highlightCheck", tab);
    m_materialBalanceCheck = check(tr("Show material balance"), "materialBalanceCheck", tab);
    m_coordinateCheck = check(tr("&Show coordinates"), "coordinateCheck", tab);
    m_boardFrameCheck = check(tr("&Draw frame between squares"), "boardFrameCheck", tab);
    for (QCheckBox *box : {m_bestMoveCheck, m_highlightCheck, m_materialBalanceCheck, m_coordinateCheck, m_boardFrameCheck})
        colorLayout->addWidget(box);
    colorLayout->addStretch();
    layout->addLayout(colorLayout);

    auto *boardLayout = new QGridLayout;
    boardLayout->setObjectName(QStringLiteral("boardLayout"));
    auto *pieceLabel = named(new QLabel(tr("&Zerez set:"), tab), "pieceThemeLabel");
    m_pieceThemeCombo = combo({}, "pieceThemeCombo", tab);
    m_pieceThemeCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    pieceLabel->setBuddy(m_pieceThemeCombo);
    // updateBoardPieces() casts the index of this box to PieceTheme::Effect, so the entries must
    // keep the order of that enum.
    m_pieceEffect = combo({tr("Plain"), tr("Outline"), tr("Outline+shadow")}, "pieceEffect", tab);
    boardLayout->addWidget(pieceLabel, 0, 0);
    boardLayout->addWidget(m_pieceThemeCombo, 0, 1);
    boardLayout->addWidget(m_pieceEffect, 0, 2);
    boardLayout->addWidget(named(new QLabel(tr("Blindfold mode:"), tab), "blindLabel"), 1, 0);
    // The index is cast to BlindFoldMode in updateBoardPreview(); a new entry has to match that
    // enum.
    m_blindCombo = combo({tr("Show all pieces"), tr("Show only pawns"), tr("Hide all pieces")}, "blindCombo", tab);
    boardLayout->addWidget(m_blindCombo, 1, 1, 1, 2);
    m_boardView = named(new GameBoardView(tab), "boardView");
    m_boardView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The view spans all three columns of the grid, below the boxes for the pieces and above the
    // one for the board style.
    boardLayout->addWidget(m_boardView, 2, 0, 1, 3);
    auto *themeLabel = named(new QLabel(tr("Board &style:"), tab), "boardThemeLabel");
    m_boardThemeCombo = combo({}, "boardThemeCombo", tab);
    themeLabel->setBuddy(m_boardThemeCombo);
    boardLayout->addWidget(themeLabel, 3, 0);
    boardLayout->addWidget(m_boardThemeCombo, 3, 1, 1, 2);
    // With a stretch of 1 against 0 for the colour column, extra width goes to the board.
    layout->addLayout(boardLayout, 1);
    return tab;
}

// Has one group for the game text on screen and one for export and print. Both offer the same
// piece formats but are bound to separate keys, and each has its own font.
QWidget *PreferencesDialog::buildNotationPage()
{
    QWidget *tab = page("tabNotation", m_tabWidget);
    auto *layout = new QVBoxLayout(tab);
    const QStringList formats = {tr("Figurine"), tr("Current language"), tr("Standard")};
    QGroupBox *notation = group(tr("Notation"), "groupBox", tab);
    QFormLayout *form = formLayout(notation);
    m_pieceCombo = combo(formats, "pieceCombo", notation);
    form->addRow(tr("&Piece format:"), m_pieceCombo);
    m_gameFontEdit = named(new FontEdit(notation), "gameFontEdit");
    // One line high, as the line edit it holds.
    m_gameFontEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    form->addRow(tr("Game font:"), m_gameFontEdit);
    m_columnViewCheck = check(tr("Use columns for main line"), "columnViewCheck", notation);
    form->addRow(QString(), m_columnViewCheck);
    // Created without text; the constructor sets it according to whether the palette is dark.
    m_notationColorLabel = named(new QLabel(notation), "notationColorLabel");
    m_notationColorList = named(new ColorList(notation), "notationColorList");
    form->addRow(m_notationColorLabel, m_notationColorList);
    m_notationButton = named(new QPushButton(tr("Reset colors"), notation), "notationButton");
    // The empty label puts the button in the field column, in line with the colour list above it.
    form->addRow(QString(), m_notationButton);
    layout->addWidget(notation);

    QGroupBox *exportGroup = group(tr("Export and print"), "exportGroup", tab);
    QFormLayout *exportForm = formLayout(exportGroup);
    m_exportPieceCombo = combo(formats, "exportPieceCombo", exportGroup);
    exportForm->addRow(tr("&Piece format:"), m_exportPieceCombo);
    m_printFontEdit = named(new FontEdit(exportGroup), "printFontEdit");
    m_printFontEdit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    exportForm->addRow(tr("Print font:"), m_printFontEdit);
    layout->addWidget(exportGroup);
    layout->addStretch();
    return tab;
}

// Collects the settings for entering moves, for replay and for the evaluation limits. Apart from
// the animation slider, whose scale has to be converted, the controls made here are bound in
// bindSettings().
QWidget *PreferencesDialog::buildMovesPage()
{
    QWidget *tab = page("tabMoves", m_tabWidget);
    auto *layout = new QVBoxLayout(tab);
    // Two boxes share these choices, so their indexes mean the same in both settings.
    const QStringList when = {tr("Never"), tr("Only in analysis"), tr("Always")};
    QGroupBox *moves = group(tr("Making moves"), "moveGroup", tab);
    QFormLayout *form = formLayout(moves);
    m_moveAutocompleteCombo = combo(when, "moveAutocompleteCombo", moves);
    form->addRow(tr("Autocomplete moves:"), m_moveAutocompleteCombo);
    m_moveQualityCombo = combo(when, "moveQualityCombo", moves);
    form->addRow(tr("Show move quality when dragging:"), m_moveQualityCombo);
    // Left empty here, since its two entries contain key names that the constructor works out.
    m_variationCombo = combo({}, "variationCombo", moves);
    form->addRow(tr("Variation popup:"), m_variationCombo);
    m_soundCombo = combo({tr("No sound"), tr("For computer moves"), tr("For all new moves"), tr("For all moves")},
                         "soundCombo", moves);
    form->addRow(tr("Sounds:"), m_soundCombo);
    layout->addWidget(moves);

    QGroupBox *replay = group(tr("Replay"), "replayGroup", tab);
    QFormLayout *replayForm = formLayout(replay);
    m_replayDelaySpinBox = spin(0, 60, "replayDelaySpinBox", replay);
    m_replayDelaySpinBox->setSuffix(tr(" s."));
    replayForm->addRow(tr("Replay game delay:"), m_replayDelaySpinBox);
    // The slider and its two captions sit in a small widget of their own, so the form can treat
    // them as one field. The slider spans both columns and the captions stand under its ends.
    auto *speed = new QWidget(replay);
    auto *speedLayout = new QGridLayout(speed);
    speedLayout->setContentsMargins(0, 0, 0, 0);
    m_animationSpeedSlider = named(new QSlider(Qt::Horizontal, speed), "animationSpeedSlider");
    // Eleven positions, each worth 10 in the stored value; restoreSettings() and saveSettings()
    // convert between the two scales and rely on this range.
    m_animationSpeedSlider->setRange(0, 10);
    m_animationSpeedSlider->setPageStep(2);
    m_animationSpeedSlider->setTickPosition(QSlider::TicksAbove);
    m_animationSpeedSlider->setTickInterval(1);
    m_animationSpeedSlider->setMinimumWidth(200);
    speedLayout->addWidget(m_animationSpeedSlider, 0, 0, 1, 2);
    speedLayout->addWidget(new QLabel(tr("slow"), speed), 1, 0, Qt::AlignLeft);
    speedLayout->addWidget(new QLabel(tr("fast"), speed), 1, 1, Qt::AlignRight);
    replayForm->addRow(tr("Animation speed:"), speed);
    layout->addWidget(replay);

    QGroupBox *evaluation = group(tr("Evaluation"), "evaluationgroup", tab);
    QFormLayout *evaluationForm = formLayout(evaluation);
    evaluationForm->addRow(new QLabel(tr("Evaluation limits in centipawns (100 = 1 pawn):"), evaluation));
    // Each entry holds the address of a member pointer, so the loop below can create the box and
    // store it in the member. The limits are in centipawns: 10 to 200 is a tenth of a pawn to two
    // pawns.
    const struct
    {
        QSpinBox **box;
        const char *name;
        QString label;
        int minimum;
        int maximum;
    } limits[] = {
        {&m_evaluationEdgeSpin, "evaluationEdgeSpin", tr("Slight advantage (⩲):"), 10, 200},
        {&m_evaluationAdvantageSpin, "evaluationAdvantageSpin", tr("Big advantage (±):"), 20, 400},
        {&m_evaluationWinSpin, "evaluationWinSpin", tr("Won position (+-):"), 100, 1000},
        {&m_evaluationEasyWinSpin, "evaluationEasyWinSpin", tr("Easily won position:"), 200, 2000},
    };
    // The adaptive step follows the size of the value, one power of ten below it: 900 changes by
    // 10 and 1000 by 100. That keeps small limits precise and large ones quick to reach.
    for (const auto &limit : limits) {
        *limit.box = spin(limit.minimum, limit.maximum, limit.name, evaluation);
        (*limit.box)->setMinimumWidth(60);
        (*limit.box)->setStepType(QAbstractSpinBox::AdaptiveDecimalStepType);
        evaluationForm->addRow(limit.label, *limit.box);
    }
    layout->addWidget(evaluation);
    layout->addStretch();
    return tab;
}

// Combines the engine list with the resources, tablebase paths and analysis limits. The list loads
// and saves itself through restoreSettings() and saveSettings(), whereas the other values on this
// page are bound.
QWidget *PreferencesDialog::buildEnginesPage()
{
    QWidget *tab = page("tabEngines", m_tabWidget);
    auto *layout = new QVBoxLayout(tab);
    m_engineList = named(new EngineListWidget(tab), "engineList");
    // A double click opens the engine's options; renaming is a click on the selected row.
    m_engineList->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    // Executables dropped from a file manager are added; dragging a row moves it.
    m_engineList->setDragDropMode(QAbstractItemView::DragDrop);
    // Without this a drag inside the list would copy the row, as Qt prefers copying in the
    // DragDrop mode.
    m_engineList->setDefaultDropAction(Qt::MoveAction);
    m_engineList->setUniformItemSizes(true);
    // The order of the rows is the user's own, set by dragging; sorting would undo it.
    m_engineList->setSortingEnabled(false);
    layout->addWidget(m_engineList);
    auto *row = new QHBoxLayout;
    m_addRemoveEngine = named(new AddRemoveButton(tab), "addRemoveEngineWidget");
    m_addRemoveEngine->addButton()->setToolTip(tr("Add engine"));
    m_addRemoveEngine->removeButton()->setToolTip(tr("Remove engine"));
    row->addWidget(m_addRemoveEngine);
    row->addStretch();
    m_actionButton = named(new QPushButton(tr("Actions"), tab), "actionButton");
    row->addWidget(m_actionButton);
    layout->addLayout(row);

    QGroupBox *resources = group(tr("Resources:"), "engineGroup", tab);
    QFormLayout *form = formLayout(resources);
    m_hashSpin = named(new HashSpinBox(resources), "hashSpin");
    // Only the minimum is set here. The maximum depends on the physical memory and follows in the
    // constructor.
    m_hashSpin->setMinimum(1);
    m_hashSpin->setSuffix(tr(" MB"));
    form->addRow(tr("Hash size:"), m_hashSpin);
    m_nalimovCacheSpin = named(new HashSpinBox(resources), "nalimovCacheSpin");
    m_nalimovCacheSpin->setMinimum(1);
    m_nalimovCacheSpin->setSuffix(tr(" MB"));
    form->addRow(tr("Endgame hash size:"), m_nalimovCacheSpin);
    m_analysisCombo = combo({tr("Never"), tr("Always"), tr("If resources are available")}, "analysisCombo", resources);
    form->addRow(tr("Autostart analysis:"), m_analysisCombo);
    layout->addWidget(resources);

    QGroupBox *paths = group(tr("Paths:"), "pathsGroup", tab);
    auto *pathsLayout = new QGridLayout(paths);
    pathsLayout->setContentsMargins(11, 11, 11, 11);
    // Both path fields get their category and folder list mode in the constructor.
    m_tablebasePathEdit = named(new PathEdit(paths), "tablebasePathEdit");
    m_syzygyPathEdit = named(new PathEdit(paths), "syzygyPathEdit");
    pathsLayout->addWidget(new QLabel(tr("Nalimov:"), paths), 0, 0);
    pathsLayout->addWidget(m_tablebasePathEdit, 0, 1);
    pathsLayout->addWidget(new QLabel(tr("Syzygy:"), paths), 1, 0);
    pathsLayout->addWidget(m_syzygyPathEdit, 1, 1);
    layout->addWidget(paths);

    QGroupBox *analysis = group(tr("Analysis:"), "analysisGroup", tab);
    QFormLayout *analysisForm = formLayout(analysis);
    // Counts seconds, up to 86400 = 24 * 3600, a full day. The special text replaces the number at
    // the minimum, so 0 is shown as "unlimited".
    m_analysisTimeSpin = spin(0, 86400, "analysisTimeSpin", analysis);
    m_analysisTimeSpin->setSuffix(tr(" s."));
    m_analysisTimeSpin->setSpecialValueText(tr("unlimited"));
    m_analysisTimeSpin->setMinimumWidth(120);
    analysisForm->addRow(tr("Maximum time:"), m_analysisTimeSpin);
    m_clearCacheButton = named(new QPushButton(tr("Clear analysis cache"), analysis), "clearCacheButton");
    // The button takes the label column and the field stays empty. The cast is needed because a
    // bare nullptr would fit both the widget and the layout overload of addRow().
    analysisForm->addRow(m_clearCacheButton, static_cast<QWidget *>(nullptr));
    layout->addWidget(analysis);
    layout->addStretch();
    return tab;
}

// The table and its button need no members: they are connected to each other here and owned by the
// page. The constructor adds this page and hides its tab.
QWidget *PreferencesDialog::buildShortcutsPage()
{
    QWidget *tab = page("tabShortcuts", m_tabWidget);
    auto *layout = new QVBoxLayout(tab);
    auto *table = named(new ShortcutTableWidget(tab), "shortcutTable");
    layout->addWidget(table);
    auto *restore = named(new QPushButton(tr("Restore defaults"), tab), "restoreShortcutsButton");
    connect(restore, &QPushButton::clicked, table, &ShortcutTableWidget::restoreDefaults);
    layout->addWidget(restore, 0, Qt::AlignRight);
    return tab;
}

// Gathers the settings that belong to no other page. The language box and the electronic board
// have their own handling; the remaining controls are bound.
QWidget *PreferencesDialog::buildAdvancedPage()
{
    QWidget *tab = page("tabAdvanced", m_tabWidget);
    auto *layout = new QVBoxLayout(tab);
    QGroupBox *application = group(tr("Application:"), "languageGroup", tab);
    QFormLayout *form = formLayout(application);
    // The first entry carries no item data, so it reads back as an empty language code.
    // addLanguages() appends the others after it, and restoreSettings() relies on it being at
    // index 0.
    m_languageCombo = combo({tr("System default")}, "languageCombo", application);
    form->addRow(tr("Language:"), m_languageCombo);
    layout->addWidget(application);

    QGroupBox *online = group(tr("Online sources:"), "onlineGroup", tab);
    QFormLayout *onlineForm = formLayout(online);
    m_onlineCheck = check(tr("Use Torvex server to retrieve opening and endgame information"), "onlineCheck", online);
    onlineForm->addRow(m_onlineCheck);
    layout->addWidget(online);

    QGroupBox *databases = group(tr("Databases:"), "databaseGroup", tab);
    QFormLayout *databaseForm = formLayout(databases);
    databaseForm->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    m_overwriteEcoCheck = check(tr("Overwrite existing ECO codes"), "overwriteEcoCheck", databases);
    databaseForm->addRow(m_overwriteEcoCheck);
    layout->addWidget(databases);

    QGroupBox *clipboard = group(tr("Clipboard:"), "clipboardBox", tab);
    QFormLayout *clipboardForm = formLayout(clipboard);
    m_copyImageSizeSpin = spin(100, 2500, "copyImageSizeSpin", clipboard);
    // Arrows move by 100 pixels, but any width from 100 to 2500 can be typed.
    m_copyImageSizeSpin->setSingleStep(100);
    m_copyImageSizeSpin->setSuffix(tr(" pixels"));
    clipboardForm->addRow(tr("Diagram size:"), m_copyImageSizeSpin);
    m_copyCoordinatesCheck = check(tr("Include board coordinates"), "copyCoordinatesCheck", clipboard);
    clipboardForm->addRow(m_copyCoordinatesCheck);
    layout->addWidget(clipboard);

    QGroupBox *eboard = group(tr("Electronic board:"), "eboardGroup", tab);
    auto *eboardLayout = new QHBoxLayout(eboard);
    m_eboardLabel = named(new QLabel(eboard), "eboardLabel");
    // Rich text is needed for the help link, and it also means that plain names must be escaped
    // before they are shown; updateEboard() does so.
    m_eboardLabel->setTextFormat(Qt::RichText);
    // With external links off, the label emits linkActivated instead of opening the address
    // itself, and the handler below passes it to WebPage.
    m_eboardLabel->setOpenExternalLinks(false);
    connect(
        m_eboardLabel, &QLabel::linkActivated, this, [](const QString &link) { WebPage::open(QUrl(link)); });
    eboardLayout->addWidget(m_eboardLabel, 1);
    m_detectButton = named(new QPushButton(tr("Detect"), eboard), "detectButton");
    eboardLayout->addWidget(m_detectButton);
    layout->addWidget(eboard);
    layout->addStretch();
    return tab;
}

// Ties controls to settings keys whose value they can hold directly. Controls that need a
// conversion are absent and belong to restoreSettings() and saveSettings(): themes are stored by
// name, the animation speed is reversed, a font takes two keys and the language is stored as a
// code. A new control must go into one of the two routes, or it will not be stored.
void PreferencesDialog::bindSettings()
{
    // The mapper is a child of the dialog and is deleted with it.
    m_mapper = new ConfigurationMapper(this);
    using C = Configuration;
    m_mapper->add(m_pieceCombo, C::advancedPieceFormat);
    m_mapper->add(m_columnViewCheck, C::gameViewColumnView);
    m_mapper->add(m_exportPieceCombo, C::exportPieceFormat);
    m_mapper->add(m_moveAutocompleteCombo, C::boardGuessMove);
    m_mapper->add(m_moveQualityCombo, C::boardShowMoveQuality);
    m_mapper->add(m_variationCombo, C::boardShowVariations);
    m_mapper->add(m_soundCombo, C::soundEffects);
    m_mapper->add(m_replayDelaySpinBox, C::advancedReplayDelay);
    m_mapper->add(m_evaluationEdgeSpin, C::evaluationEdge);
    m_mapper->add(m_evaluationAdvantageSpin, C::engineMatchAdvantage);
    m_mapper->add(m_evaluationWinSpin, C::evaluationWin);
    m_mapper->add(m_evaluationEasyWinSpin, C::evaluationEasyWin);
    m_mapper->add(m_hashSpin, C::enginesHash);
    m_mapper->add(m_nalimovCacheSpin, C::enginesTablebaseCache);
    m_mapper->add(m_analysisCombo, C::analysisAutostart);
    m_mapper->add(m_tablebasePathEdit, C::enginesTablebasePath);
    m_mapper->add(m_syzygyPathEdit, C::enginesSyzygyPath);
    m_mapper->add(m_analysisTimeSpin, C::analysisTimeLimit);
    m_mapper->add(m_onlineCheck, C::advancedOnlineInformation);
    m_mapper->add(m_overwriteEcoCheck, C::advancedOverwriteEco);
    m_mapper->add(m_copyImageSizeSpin, C::copyImageWidth);
    m_mapper->add(m_copyCoordinatesCheck, C::copyImageCoordinates);
    m_mapper->add(m_bestMoveCheck, C::boardShowBestMove);
    m_mapper->add(m_highlightCheck, C::boardShowLastMove);
    m_mapper->add(m_materialBalanceCheck, C::boardMaterialBalance);
    m_mapper->add(m_coordinateCheck, C::boardShowCoordinates);
    m_mapper->add(m_boardFrameCheck, C::boardShowFrame);
    m_mapper->add(m_pieceEffect, C::boardPieceEffect);
    m_mapper->add(m_blindCombo, C::boardBlindMode);
}

// The map sorts by its keys, the translated names, so the list follows the names in the current
// language rather than the order written here. Two names translated alike would merge into one
// entry.
void PreferencesDialog::addLanguages()
{
    const QMap<QString, QString> languages = {
        {tr("English (USA)"), QStringLiteral("en_US")}, {tr("English (UK)"), QStringLiteral("en_GB")},
        {tr("Chinese"), QStringLiteral("zh_CN")}, {tr("Dutch"), QStringLiteral("nl")},
        {tr("French"), QStringLiteral("fr")}, {tr("German"), QStringLiteral("de")},
        {tr("Italian"), QStringLiteral("it")}, {tr("Polish"), QStringLiteral("pl")},
        {tr("Spanish"), QStringLiteral("es")}, {tr("Portuguese"), QStringLiteral("pt")},
        {tr("Russian"), QStringLiteral("ru")},
    };
    // The name is what the user sees; the code travels as item data and is what the setting
    // stores.
    for (auto it = languages.cbegin(); it != languages.cend(); ++it)
        m_languageCombo->addItem(it.key(), it.value());
}

// Turns a stored family and size into a usable font, also when nothing sensible has been stored
// yet.
QFont PreferencesDialog::fontFromString(const QString &family, int size) const
{
    // A default font is the application's own, and its family stays in place when the stored one
    // is blank.
    QFont font;
    if (!family.trimmed().isEmpty())
        font.setFamily(family);
    // A size outside 8 to 100 is replaced by the application's, capped at 100 but not below the
    // default size. With a stored 0, an application font of 12 and a default of 10 the result is
    // 12. An application font sized in pixels reports -1 and so yields the default.
    if (size < 8 || size > 100)
        size = std::max(GuiInformation::defaultFontSize(), std::min(QApplication::font().pointSize(), 100));
    font.setPointSize(size);
    return font;
}

// Tries the text, then the fallback, then settles for the first entry, so a filled box always ends
// with a selection. The match is exact and respects case, since a partial match could pick another
// theme whose name merely contains the text.
void PreferencesDialog::selectInCombo(QComboBox *combo, const QString &text, const QString &fallback)
{
    int index = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0 && !fallback.isEmpty())
        index = combo->findText(fallback, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // findText() returns -1 for no match, which is raised to 0 here.
    combo->setCurrentIndex(std::max(index, 0));
}

// The entry for plain colours is recognised by its place, not by its translated text.
// restoreSettings() therefore has to add it after all the themes.
bool PreferencesDialog::plainColorsChosen() const
{
    return m_boardThemeCombo->currentIndex() == m_boardThemeCombo->count() - 1;
}

// Loads what the mapper does not cover. The order counts: the board style is selected before the
// colour rows are adjusted to it, and the preview is drawn at the end from everything filled
// above.
void PreferencesDialog::restoreSettings()
{
    Configuration *configuration = Services::configuration();
    using C = Configuration;
    // The board page first.
    m_pieceTheme->restoreConfiguration();
    m_boardView->setPieceTheme(m_pieceTheme);
    // Clearing and filling a box changes its index several times. The signals are held back so
    // that no listener sees a half-filled box.
    m_pieceThemeCombo->blockSignals(true);
    m_pieceThemeCombo->clear();
    m_pieceThemeCombo->addItems(PieceTheme::themes());
    // Themes are stored by name, so a stored choice survives a change in the order of the list; a
    // name that is no longer there gives way to the fallback theme.
    selectInCombo(m_pieceThemeCombo, configuration->textValue(C::boardPieceTheme), PieceTheme::FallbackTheme);
    m_pieceThemeCombo->blockSignals(false);
    m_squareTheme->restoreConfiguration();
    m_boardView->setSquareTheme(m_squareTheme);
    m_boardThemeCombo->blockSignals(true);
    m_boardThemeCombo->clear();
    m_boardThemeCombo->addItems(SquareTheme::themes());
    // Must remain the last entry, as plainColorsChosen() compares the index with the end of the
    // list.
    m_boardThemeCombo->addItem(tr("[plain colors]"));
    const QString boardTheme = configuration->textValue(C::boardBoardTheme);
    // An empty stored name means plain colours, the same convention that saveSettings() writes.
    selectInCombo(m_boardThemeCombo, boardTheme.isEmpty() ? tr("[plain colors]") : boardTheme, SquareTheme::FallbackTheme);
    m_boardThemeCombo->blockSignals(false);

    // The list is silenced while it fills, because updateBoardPreview() asks for several colours
    // at once and some rows would still be absent.
    m_boardColorsList->blockSignals(true);
    m_boardColorsList->clear();
    m_boardColorsList->addItem(tr("Light squares"), C::boardLightColor);
    m_boardColorsList->addItem(tr("Dark squares"), C::boardDarkColor);
    //: The squares of suggested move
    m_boardColorsList->addItem(tr("Highlighted squares"), C::boardHighlightColor);
    m_boardColorsList->addItem(tr("Best move"), C::boardBestMoveColor);
    //: Highlight color for last move
    m_boardColorsList->addItem(tr("Last move"), C::boardEngineMove);
    //: Color of the frame between squares
    m_boardColorsList->addItem(tr("Frame"), C::boardFrameColor);
    m_boardColorsList->blockSignals(false);
    // Needs both the selected board style and the finished colour rows.
    adjustColorList();

    m_notationColorList->clear();
    // The notation keys pass through Palette::colorKey(), and saving goes back through the same
    // list, so a colour returns to the key it was read from.
    m_notationColorList->addItem(tr("Main line"), Palette::colorKey(C::gameViewMainlineColor));
    m_notationColorList->addItem(tr("Comment"), Palette::colorKey(C::gameViewCommentColor));
    m_notationColorList->addItem(tr("Variation"), Palette::colorKey(C::gameViewVariationColor));
    m_notationColorList->addItem(tr("Evaluation symbol"), Palette::colorKey(C::gameViewNagColor));
    m_notationColorList->adjustHeight();

    // The stored value falls as the speed rises: 100 is the slow end at 0 and 0 is the fast end at
    // 10. A stored 30 gives (100 - 30) / 10 = 7.
    m_animationSpeedSlider->setValue((100 - configuration->intValue(C::advancedReplayAnimationSpeed)) / 10);
    m_gameFontEdit->setCurrentFont(fontFromString(configuration->textValue(C::advancedGameFontFamily),
                                                  configuration->intValue(C::advancedGameFontSize)));
    m_printFontEdit->setCurrentFont(fontFromString(configuration->textValue(C::advancedPrintFontFamily),
                                                   configuration->intValue(C::advancedPrintFontSize)));
    fillEngineList();
    // The system default stands unless a code matches. The loop starts at 1 because entry 0 has no
    // code to compare.
    m_languageCombo->setCurrentIndex(0);
    const QString language = configuration->textValue(C::advancedLanguage);
    for (int i = 1; i < m_languageCombo->count(); ++i) {
        if (m_languageCombo->itemData(i).toString() == language) {
            m_languageCombo->setCurrentIndex(i);
            break;
        }
    }
    // Comes last because it reads the theme box and the colour rows set up above.
    updateBoardPreview();
}

// Writes the controls that the mapper does not cover and then puts the whole configuration on
// disk. Apply and accept() both use it, so it must not assume that the dialog is about to close.
void PreferencesDialog::saveSettings()
{
    Configuration *configuration = Services::configuration();
    using C = Configuration;
    const QFont gameFont = m_gameFontEdit->currentFont();
    configuration->setValue(C::advancedGameFontFamily, gameFont.family());
    configuration->setValue(C::advancedGameFontSize, gameFont.pointSize());
    const QFont printFont = m_printFontEdit->currentFont();
    configuration->setValue(C::advancedPrintFontFamily, printFont.family());
    configuration->setValue(C::advancedPrintFontSize, printFont.pointSize());

    configuration->setValue(C::boardPieceTheme, m_pieceThemeCombo->currentText());
    // The label for plain colours is translated and must not be stored as a theme name; an empty
    // text takes its place.
    configuration->setValue(C::boardBoardTheme, plainColorsChosen() ? QString() : m_boardThemeCombo->currentText());
    m_boardColorsList->saveColors();
    m_notationColorList->saveColors();

    // Reverses the conversion in restoreSettings(): position 7 is stored as 100 - 70 = 30.
    configuration->setValue(C::advancedReplayAnimationSpeed, 100 - 10 * m_animationSpeedSlider->value());
    const QString language = m_languageCombo->currentData().toString();
    // The message appears only when the language differs from the stored one. The new code is set
    // before the message, so a second save with the same choice stays quiet.
    if (language != configuration->textValue(C::advancedLanguage)) {
        configuration->setValue(C::advancedLanguage, language);
        MessageDialog::warning(tr("The language will be changed after restarting TORVEX Quillon Pro."));
    }
    // The engine list shares the group "Engines" with settings keys and rewrites the group
    // whole: it goes first, so that the written store holds both.
    m_engineList->saveSettings();
    configuration->saveSettings();
}

void PreferencesDialog::accept()
{
    // Stores the unbound controls while the dialog is still open, so a message about the language
    // appears before it closes.
    saveSettings();
    Dialog::accept();
    // The bound controls were stored by the acceptance: they reach the disk now, not with
    // some later write of the settings.
    Services::configuration()->saveSettings();
}

// Acts at once, unlike the settings: Cancel does not bring the cache back. Without a cache the
// click does nothing.
void PreferencesDialog::clearAnalysisCache()
{
    if (AnalysisCache *cache = Services::analysisCache())
        cache->clear();
}

// Shows one of three states: a detected board, a running search, or nothing found. It is called
// once by the constructor and then for each report from the discovery.
void PreferencesDialog::updateEboard()
{
    EboardDiscovery *eboard = EboardDiscovery::instance();
    if (eboard->isDetected()) {
        // The name comes from the device and the label reads rich text, so characters such as "<"
        // are escaped to be shown as they are.
        m_eboardLabel->setText(eboard->name().toHtmlEscaped());
        m_detectButton->setText(tr("Disconnect"));
    } else if (eboard->inDiscovery()) {
        // The button keeps its text during a search, while detectEboard() ignores clicks on it.
        m_eboardLabel->setText(tr("Detecting electronic board. This may take some time."));
    } else {
        // The link is opened by the label's linkActivated handler. The address and the translated
        // word are filled in together by one arg() call, so a percent sign in the first cannot be
        // taken for a placeholder.
        m_eboardLabel->setText(tr("No electronic boards found.") + QStringLiteral(" <a href=\"%1\">%2</a>")
                                                                     .arg(eboardHelpAddress(), tr("Help")));
        m_detectButton->setText(tr("Detect"));
    }
}

// One button serves both ways: it disconnects a detected board and otherwise starts a search.
void PreferencesDialog::detectEboard()
{
    EboardDiscovery *eboard = EboardDiscovery::instance();
    if (eboard->inDiscovery())
        return;
    if (eboard->isDetected()) {
        // The label and button are not touched here; the disconnected signal leads to
        // updateEboard(), which resets both.
        eboard->disconnectEboard();
        return;
    }
    // Set by hand, since no report has come yet. Handling the pending events once lets the label
    // repaint before discover() begins.
    m_eboardLabel->setText(tr("Detecting electronic board. This may take some time."));
    QApplication::processEvents();
    eboard->discover();
}

// The light and dark colours matter only with plain colours, as a board theme brings its own
// squares. The height is adjusted afterwards because the number of visible rows has changed.
void PreferencesDialog::adjustColorList()
{
    const bool plain = plainColorsChosen();
    m_boardColorsList->setColorVisible(Configuration::boardLightColor, plain);
    m_boardColorsList->setColorVisible(Configuration::boardDarkColor, plain);
    m_boardColorsList->adjustHeight();
}

void PreferencesDialog::updateBoardPieces()
{
    // The theme object is reloaded in place and given to the view again, followed by a repaint;
    // the view and the dialog share this one object.
    m_pieceTheme->load(m_pieceThemeCombo->currentText(), PieceTheme::Effect(m_pieceEffect->currentIndex()));
    m_boardView->setPieceTheme(m_pieceTheme);
    m_boardView->update();
}

void PreferencesDialog::updateBoardSquares()
{
    // Plain colours are taken from the colour rows rather than the configuration, so a colour just
    // picked shows before it is saved.
    if (plainColorsChosen())
        m_squareTheme->setPlainColors(m_boardColorsList->color(Configuration::boardLightColor),
                                      m_boardColorsList->color(Configuration::boardDarkColor));
    else
        m_squareTheme->load(m_boardThemeCombo->currentText());
    m_boardView->setSquareTheme(m_squareTheme);
    m_boardView->update();
}

// Copies the colours and options from the controls to the view in one go, whichever of them has
// changed, so a new option needs only a line here and a connection in the constructor. The closing
// call to updateBoardSquares() refreshes the squares and repaints the view.
void PreferencesDialog::updateBoardPreview()
{
    using C = Configuration;
    m_boardView->setColor(BoardView::LightSquare, m_boardColorsList->color(C::boardLightColor));
    m_boardView->setColor(BoardView::DarkSquare, m_boardColorsList->color(C::boardDarkColor));
    m_boardView->setColor(BoardView::HighlightedSquare, m_boardColorsList->color(C::boardHighlightColor));
    m_boardView->setColor(BoardView::FrameLine, m_boardColorsList->color(C::boardFrameColor));
    m_boardView->setColor(BoardView::LastMoveMark, m_boardColorsList->color(C::boardEngineMove));
    m_boardView->setShowLastMove(m_highlightCheck->isChecked());
    m_boardView->setCoordinates(m_coordinateCheck->isChecked());
    m_boardView->setShowFrame(m_boardFrameCheck->isChecked());
    m_boardView->setMaterialBalance(m_materialBalanceCheck->isChecked());
    m_boardView->setBlindFoldMode(BlindFoldMode(m_blindCombo->currentIndex()));
    updateBoardSquares();
}

void PreferencesDialog::fillEngineList()
{
    m_engineList->restoreSettings();
    // An empty list inserts no rows and sends no signal, so the button is brought up to date
    // explicitly.
    updateActionButton();
}

// The actions work on engines, so the button is available only while the list has at least one.
void PreferencesDialog::updateActionButton()
{
    m_actionButton->setEnabled(m_engineList->count() > 0);
}

void PreferencesDialog::addEngine()
{
    m_engineList->addEngine();
}

void PreferencesDialog::removeEngine()
{
    // Removes the current row; the Actions button then follows through the model's rowsRemoved
    // signal.
    m_engineList->removeEngine(m_engineList->currentItem());
}

#undef TQP_EBOARD_HELP
