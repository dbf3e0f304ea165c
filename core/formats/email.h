// A mail with text attachments, handed to the user's mail program: on Linux through
// "xdg-email" with an argument list; when that is missing or fails, the mail is written
// as a ".eml" message and opened with the default handler. The outcome is reported.
#pragma once
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class Email
{
public:
    struct Attachment
    {
        QString fileName;
        QString content;
        QString toBase64() const;
    };

    // Runs a program with arguments and gives its exit status; opens a file with the default
    // handler ("xdg-open") and tells whether it was taken. Tests replace them so that nothing
    // is launched.
    using Runner = std::function<int(const QString &program, const QStringList &arguments)>;
    using Opener = std::function<bool(const QString &path)>;

    Email();

    // Starts a mail tool or file opener on its own and gives its exit status when it ends
    // within the wait (-1 when it cannot start); one still running after the wait has started
    // the program that took the message (these tools wait for it where no desktop service
    // opens it for them), which counts as a success.
    static int launch(const QString &program, const QStringList &arguments, int waitMs = 3000);

    // The runner and the opener of every mail made from now on; empty ones restore the real
    // launchers. Tests of the commands that mail use them so that nothing is launched.
    static void setDefaultLaunchers(const Runner &runner, const Opener &opener);

    QString subject() const { return m_subject; }
    void setSubject(const QString &subject) { m_subject = subject; }
    QString body() const { return m_body; }
    void setBody(const QString &body) { m_body = body; }
    QString recipient() const { return m_recipient; }
    void setRecipient(const QString &recipient) { m_recipient = recipient; }
    QList<Attachment> attachments() const { return m_attachments; }
    void addAttachment(const QString &fileName, const QString &content);
    void clear();

    // macOS: the mail goes to "Mail" through a generated AppleScript; elsewhere to the
    // mail tool, then to the message file.
    bool send();
    bool sendByAppleScript();
    QString appleScript() const;
    QString appleScriptRecipient() const;
    static QString appleScriptString(const QString &text);
    bool sendByMailTool();
    QStringList mailToolArguments() const;
    bool sendByEml();
    QString emlContent() const;

    static QString fullPath(const QString &fileName);
    static bool saveFile(const QString &fileName, const QString &text);
    // A header value: line breaks removed, RFC 2047 encoded when not plain ASCII.
    static QString encodeHeader(const QString &value);

    void setMailTool(const QString &program) { m_mailTool = program; }
    void setRunner(const Runner &runner) { m_runner = runner; }
    void setOpener(const Opener &opener) { m_opener = opener; }
    QString errorString() const { return m_errorString; }

private:
    static QString attachmentFileName(const QString &fileName);
    QString recipientAddress() const;

    QString m_subject;
    QString m_body;
    QString m_recipient;
    QList<Attachment> m_attachments;
    QString m_mailTool;
    Runner m_runner;
    Opener m_opener;
    QString m_errorString;
};
