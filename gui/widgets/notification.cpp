/*
 * Builds a bubble as a child of the target window, fits it to its text, centres it and lets it
 * remove itself. Control runs from message() through the constructor and run() to a timer, then to
 * fade(), whose animation ends in deletion. The text is set before the bubble is placed, because
 * the position depends on the final size. The bubble made last by message() is remembered so that
 * the next call can replace it.
 */
#include "notification.h"

#include <palette.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTimer>

// A guarded pointer: it turns null once the bubble has deleted itself, so message() can delete
// whatever it holds. Bubbles constructed directly are not tracked.
QPointer<Notification> Notification::s_last;

namespace {

constexpr int MillisecondsPerCharacter = 50;
constexpr int LongestShow = 1500;
constexpr int FadeDuration = 250;
constexpr int LargestPixelSize = 40;
constexpr int SmallestPixelSize = 21;
// Text room of a bubble without a window: practically unlimited.
constexpr int UnboundWidth = 10000;

// The width of the widest line the label shows. A rich text is measured without its markup,
// line by line as its breaks lay it out.
int shownWidth(const QString &text, const QFont &font)
{
    QString shown = text;
    if (Qt::mightBeRichText(text)) {
        QTextDocument document;
        document.setHtml(text);
        shown = document.toPlainText();
    }
    static const QRegularExpression breaks(QStringLiteral("[\\n\\x{2028}\\x{2029}]"));
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString &line : shown.split(breaks))
        widest = qMax(widest, metrics.boundingRect(line).width());
    return widest;
}

} // namespace

Notification *Notification::message(const QString &text, QWidget *widget)
{
    delete s_last.data();
    QWidget *window = widget ? widget->window() : QApplication::activeWindow();
    auto *notification = new Notification(text, window);
    s_last = notification;
    // A text of 12 characters stays for 600 ms; from 30 characters on the limit of 1500 ms holds.
    // Markup counts as characters too.
    notification->run(qMin(MillisecondsPerCharacter * int(text.size()), LongestShow));
    return notification;
}

Notification::Notification(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_effect(new QGraphicsOpacityEffect(this))
    , m_label(new QLabel(this))
    , m_fadeTimer(new QTimer(this))
{
    m_effect->setOpacity(0.85);
    setFocusPolicy(Qt::NoFocus);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setGraphicsEffect(m_effect);
    m_fadeTimer->setSingleShot(true);
    connect(m_fadeTimer, &QTimer::timeout, this, &Notification::fade);

    auto *layout = new QHBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(m_label);
    setLabelText(text);
    // Centring needs the width that includes the label. In a parent 800 wide, a bubble 300 wide
    // lands at x = 399 - 149 = 250.
    adjustSize();
    if (parent) {
        move((parent->width() - 1) / 2 - (width() - 1) / 2, (parent->height() - 1) / 2 - (height() - 1) / 2);
    }
}

void Notification::setLabelText(const QString &text)
{
    const QWidget *parent = parentWidget();
    // A parent 300 wide leaves 280 for the text; one 90 wide still gets 100.
    const int maximum = parent ? qMax(100, parent->width() - 20) : UnboundWidth;
    QFont font = m_label->font();
    font.setPixelSize(LargestPixelSize);
    // Goes down from 40 pixels one at a time until the widest line fits, and stops at 21 even if
    // it does not.
    while (shownWidth(text, font) >= maximum && font.pixelSize() > SmallestPixelSize)
        font.setPixelSize(font.pixelSize() - 1);
    m_label->setFont(font);
    m_label->setText(text);
    // Too wide even at the smallest size: the lines wrap at word boundaries, so the whole
    // notice is read (cut short, its end is often the part that says what to do).
    if (shownWidth(text, font) >= maximum) {
        m_label->setWordWrap(true);
        m_label->setFixedWidth(maximum);
    }
    QPalette palette = this->palette();
    const QColor color = Palette::color(Palette::NotificationText);
    // All three groups get the colour, so the text looks the same in an inactive or disabled
    // window.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        palette.setBrush(group, QPalette::WindowText, color);
    m_label->setPalette(palette);
}

void Notification::run(int milliseconds)
{
    show();
    raise();
    m_fadeTimer->start(milliseconds);
}

void Notification::fade()
{
    // Owned by the bubble, so a bubble replaced while fading takes its animation with it.
    auto *animation = new QPropertyAnimation(m_effect, "opacity", this);
    animation->setDuration(FadeDuration);
    animation->setStartValue(m_effect->opacity());
    animation->setEndValue(0.0);
    connect(animation, &QPropertyAnimation::finished, this, &QObject::deleteLater);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void Notification::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::color(Palette::NotificationBackground));
    painter.drawRoundedRect(rect(), 15, 15, Qt::AbsoluteSize);
}
