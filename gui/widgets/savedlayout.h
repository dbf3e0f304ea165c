// A tab's panel arrangement as one line of text:
// "@Layout(Panel1, Panel2:settings, <splitter state in hex>,<hex>)". The text has no escaping.
#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

class QSplitter;
class QWidget;

class SavedLayout
{
public:
    SavedLayout() = default;
    explicit SavedLayout(const QString &text);

    void addWidget(const QWidget *panel, const QString &settings);
    void saveSplitter(const QSplitter *splitter);
    void restoreSplitter(QSplitter *splitter);
    bool isValid() const { return !m_widgets.isEmpty(); }
    QString toString() const;
    QStringList widgets() const { return m_widgets; }

private:
    QStringList m_widgets;
    QList<QByteArray> m_splitters;
};
