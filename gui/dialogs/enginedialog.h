// The UCI options of one engine record and what is known about the engine. Over a running
// session, changes reach the engine only where they differ from what it holds; Cancel sends
// back what a pressed button option had already applied.
#pragma once

#include "dialog.h"

#include <enginedata.h>

class ConfigurationMapper;
class Engine;
class QAbstractButton;
class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;
class QTextBrowser;
class TabWidget;
class UciItemDelegate;

class EngineDialog : public Dialog
{
    Q_OBJECT

public:
    enum Mode { CurrentSettings = 0, GlobalSettings = 1 };

    explicit EngineDialog(QWidget *parent = nullptr);

    void setEngine(Engine *engine);
    void setEngineData(const EngineData &data, Mode mode);
    void setMode(Mode mode);
    void setEditableLabel(bool editable);
    void setReadOnly(bool readOnly);
    EngineData engineData();
    void applyChanges(const EngineData &data);

    // Makes this dialog the one the engine list and the engine choosers of the widget library open.
    static void installRunner();

    // The information of the About tab, as HTML: every engine-supplied text is escaped.
    static QString aboutText(const EngineData &data);

public slots:
    void accept() override;
    void reject() override;
    void onButtonPressed(QAbstractButton *button);
    void toggleDefaults();
    void buttonClicked(const QString &name);

private:
    void setValueText(int row, const QString &text);

    TabWidget *m_tabWidget;
    QLabel *m_labelLabel;
    QLineEdit *m_labelEdit;
    QTableWidget *m_tableWidget;
    QCheckBox *m_hashCheckBox;
    QCheckBox *m_remoteCheck;
    QLabel *m_infoLabel;
    QTextBrowser *m_infoText;
    QLabel *m_messagesLabel;
    QPlainTextEdit *m_messagesText;
    QDialogButtonBox *m_buttonBox;
    ConfigurationMapper *m_mapper;
    UciItemDelegate *m_delegate;

    EngineData m_data;
    EngineData m_initialData;
    Engine *m_engine = nullptr;
    Mode m_mode = CurrentSettings;
};
