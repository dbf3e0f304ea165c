// A dockable panel: a title bar above a content widget. Dragging the bar and dropping the
// panel on another one asks the dock to move it there.
#pragma once

#include <QWidget>

class QMimeData;
class TitleBar;

class TitledWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TitledWidget(QWidget *parent = nullptr);
    ~TitledWidget() override;

    static const QString &dragType();

    TitleBar *titleBar() const { return m_titleBar; }
    QWidget *widget() const { return m_widget; }
    // The previous content, if any, is deleted later.
    void setWidget(QWidget *widget);
    // The bar is shown, so the panel can be dragged.
    bool isMovable() const;
    // The drop of a dragged panel: refused for other data and for the panel itself; true when accepted.
    bool drop(const QMimeData *data, QObject *source);

public slots:
    void startDrag();

signals:
    void moved(TitledWidget *source, TitledWidget *target);
    void barClicked();
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    TitleBar *m_titleBar;
    QWidget *m_widget = nullptr;
};
