// Picks one of the listed engines and lets the user adjust that engine's options for the task
// at hand (a game, a match, an annotation) without touching the stored engine list.
#pragma once

#include <enginelist.h>

#include <QWidget>

class QComboBox;
class QToolButton;

class EngineComboBox : public QWidget
{
    Q_OBJECT
public:
    explicit EngineComboBox(QWidget *parent = nullptr);

    QComboBox *comboBox() const { return m_combo; }
    QToolButton *settingsButton() const { return m_button; }
    EngineData engineData() const;
    void setEngine(const QString &label, const EngineData &data);

public slots:
    void configureEngine();

signals:
    void engineChanged();
    void engineConfigured();

protected:
    void changeEvent(QEvent *event) override;

private:
    void updateIcon();

    EngineList m_engines;
    QComboBox *m_combo;
    QToolButton *m_button;
};
