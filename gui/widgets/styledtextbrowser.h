// A text browser whose table styling (links, odd and even rows) follows the palette.
#pragma once

#include <QTextBrowser>

class StyledTextBrowser : public QTextBrowser
{
    Q_OBJECT

public:
    explicit StyledTextBrowser(QWidget *parent = nullptr);
    ~StyledTextBrowser() override;

    void setStyledHtml(const QString &html);
    QString styledHtml() const { return m_html; }
    void updateStyle();

protected:
    bool event(QEvent *event) override;

private:
    QString m_html;
};
