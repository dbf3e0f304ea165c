#include "abstractanalysisbrowser.h"

#include <configuration.h>
#include <formatnotation.h>
#include <palette.h>
#include <services.h>

#include <QApplication>
#include <QFontMetrics>
#include <QRawFont>

AbstractAnalysisBrowser::AbstractAnalysisBrowser(QWidget *parent)
    : QTextBrowser(parent)
{
    setLineWrapMode(QTextEdit::NoWrap);
    setOpenLinks(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    AbstractAnalysisBrowser::configure();
}

void AbstractAnalysisBrowser::configure()
{
    FormatNotation notation;
    m_style = notation.fontStyle();
    m_style += QStringLiteral(".white {color: %1}").arg(Palette::colorName(Palette::Color(4)));
    m_style += QStringLiteral("\n.black {color: %1} a {text-decoration: none; color: %2} a.link {color: %3; cursor: wait} "
                              ".button {background-color: #dddddd; vertical-align: center; text-align: center; font-weight: bold}")
                   .arg(Palette::colorName(Palette::Color(5)), palette().color(QPalette::Text).name(),
                       palette().color(QPalette::Link).name());

    AbstractConfiguration *settings = Services::configuration();
    int size = settings->value(Configuration::advancedGameFontSize).toInt();
    if (size < 8)
        size = 14;
    QFont font(settings->value(Configuration::advancedGameFontFamily).toString());
    font.setPointSize(size);
    const QFontMetrics metrics(font, QApplication::activeWindow());
    m_lineHeight = metrics.boundingRect(QRect(0, 0, 1000, 1000), Qt::TextWordWrap, QStringLiteral("Aj\nAj")).height() / 2;
    if (settings->value(Configuration::advancedPieceFormat).toInt() == 0) {
        // Figurines come from the project's own font, whose lines may be higher.
        QFont figurine(QStringLiteral("Zerez Figurine"));
        figurine.setPointSize(size);
        m_lineHeight = std::max(m_lineHeight, QFontMetrics(figurine, QApplication::activeWindow()).lineSpacing());
    }
}

void AbstractAnalysisBrowser::setText(const QString &body)
{
    setHtml(QStringLiteral("<html><head><style>%1</style></head><body>%2</body></html>").arg(m_style, body));
}

void AbstractAnalysisBrowser::setMessage(const QString &text, int level)
{
    if (m_level >= Notice && level < m_level)
        return;
    m_message = level == Transient
        ? QStringLiteral("<span style='color: %2'>%1</span>").arg(text, QColor(Qt::gray).name())
        : text;
    m_level = level;
    updateView();
}

void AbstractAnalysisBrowser::clearMessage()
{
    if (m_message.isEmpty() && m_level == NoMessage)
        return;
    m_message.clear();
    m_level = NoMessage;
    updateView();
}

void AbstractAnalysisBrowser::clearTemporaryMessage()
{
    if (m_level <= Transient)
        clearMessage();
}
