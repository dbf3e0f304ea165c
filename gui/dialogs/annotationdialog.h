// What the batch annotator needs to analyse games with an engine: the engine, how long to
// think, which games, side and moves, and what to keep. The dialog starts nothing itself.
#pragma once

#include "dialog.h"

#include <annotatorconfiguration.h>

class ConfigurationMapper;
class EngineComboBox;
class OptionWidget;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSpinBox;

class AnnotationDialog : public Dialog
{
    Q_OBJECT

public:
    enum Scope { CurrentGame = 0, SelectedGames = 1, FilteredGames = 2 };
    enum TimeMode { BlunderCheck = 0, TimePerMove = 1, TimePerGame = 2, FixedDepth = 3 };

    explicit AnnotationDialog(QWidget *parent = nullptr);

    void hideScope(Scope scope);
    void setScope(Scope scope);
    Scope scope() const;
    AnnotatorConfiguration configuration() const;

    // The range field's text once the user has left it.
    static QString normalizedRange(const QString &text);

public slots:
    void toggleInaccuracies();
    void toggleMoves();
    void editMoves();

private:
    void buildModeChooser(QWidget *parent);

    QGroupBox *m_engineBox;
    EngineComboBox *m_engineChooser;
    OptionWidget *m_timeWidget;
    QSpinBox *m_timeSpin;
    QSpinBox *m_gameTimeSpin;
    QSpinBox *m_depthSpin;
    QCheckBox *m_inaccuraciesCheck;
    QGroupBox *m_rangeGroup;
    QComboBox *m_scopeCombo;
    QLabel *m_saveWarningLabel;
    QComboBox *m_colorCombo;
    QComboBox *m_movesCombo;
    QLineEdit *m_movesEdit;
    QCheckBox *m_storeAllCheck;
    QCheckBox *m_cleanAnalysisCheck;
    QDialogButtonBox *m_buttonBox;
    ConfigurationMapper *m_mapper;
};
