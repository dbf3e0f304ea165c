// The application's settings: five pages whose controls are bound to settings keys, a live
// board preview, the engine list, the electronic board and the analysis cache. OK stores and
// closes, Apply stores and asks the main window to apply at once, Cancel keeps what is stored.
#pragma once

#include "dialog.h"

// Forward declarations are enough because the dialog holds these classes only through pointers. A
// member held by value, or an inline body that uses one of them, would need the full header here.
class AddRemoveButton;
class ColorList;
class ConfigurationMapper;
class EngineListWidget;
class FontEdit;
class GameBoardView;
class HashSpinBox;
class PathEdit;
class PieceTheme;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;
class QTabWidget;
class SquareTheme;

class PreferencesDialog : public Dialog
{
    Q_OBJECT

public:
    // Being explicit, the constructor keeps a bare widget pointer from turning into a dialog by
    // implicit conversion.
    explicit PreferencesDialog(QWidget *parent = nullptr);
    ~PreferencesDialog() override;

    void restoreSettings();
    void saveSettings();
    void addLanguages();
    QFont fontFromString(const QString &family, int size) const;
    // Static, with the combo box passed in, so it has no access to the dialog's members and can be
    // called without an instance.
    static void selectInCombo(QComboBox *combo, const QString &text, const QString &fallback);
    // The online help page about electronic boards (a build setting).
    static QString eboardHelpAddress();

public slots:
    // Overrides the virtual slot of the base, so a connection or call made through a base pointer
    // also ends up here.
    void accept() override;
    void clearAnalysisCache();
    void updateEboard();
    void detectEboard();
    // This slot and the three after it take no arguments. Qt lets a slot accept fewer arguments
    // than the signal carries, so they can be connected to a check box, a combo box or a list
    // alike.
    void adjustColorList();
    void updateBoardPieces();
    void updateBoardSquares();
    void updateBoardPreview();
    void addEngine();
    void removeEngine();

signals:
    // Carries no data, so a receiver has to fetch the new values itself. They must therefore be
    // stored before this is emitted.
    void reconfigure();

private:
    QWidget *buildBoardPage();
    QWidget *buildNotationPage();
    QWidget *buildMovesPage();
    QWidget *buildEnginesPage();
    QWidget *buildAdvancedPage();
    QWidget *buildShortcutsPage();
    void bindSettings();
    // A const query: it may read the controls but not reassign the dialog's members.
    bool plainColorsChosen() const;
    void fillEngineList();
    void updateActionButton();

    // The pointers from here down to the square theme have no initializer and are indeterminate
    // until the constructor assigns them. A slot that reads one of them must not run earlier, for
    // instance through a signal fired while the pages are still being built.
    QTabWidget *m_tabWidget;
    QDialogButtonBox *m_buttonBox;
    // Board
    ColorList *m_boardColorsList;
    QPushButton *m_boardColorsButton;
    QCheckBox *m_bestMoveCheck;
    QCheckBox *m_highlightCheck;
    QCheckBox *m_materialBalanceCheck;
    QCheckBox *m_coordinateCheck;
    QCheckBox *m_boardFrameCheck;
    QComboBox *m_pieceThemeCombo;
    QComboBox *m_pieceEffect;
    QComboBox *m_blindCombo;
    GameBoardView *m_boardView;
    QComboBox *m_boardThemeCombo;
    // Notation
    QComboBox *m_pieceCombo;
    FontEdit *m_gameFontEdit;
    QCheckBox *m_columnViewCheck;
    QLabel *m_notationColorLabel;
    ColorList *m_notationColorList;
    QPushButton *m_notationButton;
    QComboBox *m_exportPieceCombo;
    FontEdit *m_printFontEdit;
    // Moves
    QComboBox *m_moveAutocompleteCombo;
    QComboBox *m_moveQualityCombo;
    QComboBox *m_variationCombo;
    QComboBox *m_soundCombo;
    QSpinBox *m_replayDelaySpinBox;
    QSlider *m_animationSpeedSlider;
    QSpinBox *m_evaluationEdgeSpin;
    QSpinBox *m_evaluationAdvantageSpin;
    QSpinBox *m_evaluationWinSpin;
    QSpinBox *m_evaluationEasyWinSpin;
    // Engines
    EngineListWidget *m_engineList;
    AddRemoveButton *m_addRemoveEngine;
    QPushButton *m_actionButton;
    HashSpinBox *m_hashSpin;
    HashSpinBox *m_nalimovCacheSpin;
    QComboBox *m_analysisCombo;
    PathEdit *m_tablebasePathEdit;
    PathEdit *m_syzygyPathEdit;
    QSpinBox *m_analysisTimeSpin;
    QPushButton *m_clearCacheButton;
    // Advanced
    QComboBox *m_languageCombo;
    QCheckBox *m_onlineCheck;
    QCheckBox *m_overwriteEcoCheck;
    QSpinBox *m_copyImageSizeSpin;
    QCheckBox *m_copyCoordinatesCheck;
    QLabel *m_eboardLabel;
    QPushButton *m_detectButton;

    PieceTheme *m_pieceTheme;
    SquareTheme *m_squareTheme;
    // Unlike the other pointers this one starts as null, so code that runs early can test whether
    // the mapper exists yet.
    ConfigurationMapper *m_mapper = nullptr;
};
