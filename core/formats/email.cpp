#include "email.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <QUuid>

namespace {

QTemporaryDir &temporaryFolder()
{
    // One folder for the process: the mail program reads the attachments after we return.
    static QTemporaryDir folder;
    return folder;
}

// The replacements of the real launchers, when set.
struct Launchers
{
    Email::Runner runner;
    Email::Opener opener;
};

Launchers &defaultLaunchers()
{
    static Launchers launchers;
    return launchers;
}

// Fixed folders: the program reads no environment variables, PATH included.
QString systemTool(const QString &name)
{
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin"), QStringLiteral("/bin")});
}

QString oneLine(const QString &text)
{
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

} // namespace

Email::Email()
    : m_mailTool(systemTool(QStringLiteral("xdg-email")))
    , m_runner([](const QString &program, const QStringList &arguments) { return launch(program, arguments); })
    , m_opener([](const QString &path) {
        const QString opener = systemTool(QStringLiteral("xdg-open"));
        return !opener.isEmpty() && launch(opener, {path}) == 0;
    })
{
    const Launchers &launchers = defaultLaunchers();
    if (launchers.runner)
        m_runner = launchers.runner;
    if (launchers.opener)
        m_opener = launchers.opener;
}

int Email::launch(const QString &program, const QStringList &arguments, int waitMs)
{
    // The tool runs on its own, not as our child: it may stay for as long as the mail program
    // it started, which must outlive us. A shell beside it writes the tool's exit status into
    // a file; the arguments reach the tool as the shell's own, never as part of its script.
    const QString status = fullPath(QStringLiteral("launch-%1").arg(QUuid::createUuid().toString(QUuid::Id128)));
    static const QString script = QStringLiteral(
        "status=$1; shift; \"$@\"; { echo $? > \"$status.part\" && mv \"$status.part\" \"$status\"; } 2>/dev/null");
    if (!QProcess::startDetached(QStringLiteral("/bin/sh"),
            QStringList {QStringLiteral("-c"), script, QStringLiteral("sh"), status, program} + arguments))
        return -1;
    QElapsedTimer waited;
    waited.start();
    QFile file(status);
    do {
        if (file.exists() && file.open(QIODevice::ReadOnly)) {
            bool ok = false;
            const int code = QString::fromLatin1(file.readAll()).trimmed().toInt(&ok);
            file.close();
            file.remove();
            return ok ? code : -1;
        }
        QThread::msleep(20);
    } while (waited.elapsed() < waitMs);
    return 0;
}

void Email::setDefaultLaunchers(const Runner &runner, const Opener &opener)
{
    defaultLaunchers() = {runner, opener};
}

void Email::addAttachment(const QString &fileName, const QString &content)
{
    m_attachments.append({fileName, content});
}

void Email::clear()
{
    m_subject.clear();
    m_body.clear();
    m_recipient.clear();
    m_attachments.clear();
}

QString Email::fullPath(const QString &fileName)
{
    return QStringLiteral("%1/%2").arg(temporaryFolder().path(), fileName);
}

bool Email::saveFile(const QString &fileName, const QString &text)
{
    QSaveFile file(fullPath(fileName));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

QString Email::recipientAddress() const
{
    const qsizetype bracket = m_recipient.indexOf(QLatin1Char('<'));
    QString address = bracket < 0 ? m_recipient : m_recipient.mid(bracket + 1);
    address.replace(QLatin1Char('>'), QLatin1Char(' '));
    return oneLine(address).trimmed();
}

QString Email::attachmentFileName(const QString &fileName)
{
    // Only the name part: an attachment never writes outside the mail folder.
    QString name = QFileInfo(oneLine(fileName)).fileName();
    name.remove(QLatin1Char('"'));
    return name.isEmpty() ? QStringLiteral("attachment.txt") : name;
}

bool Email::send()
{
    m_errorString.clear();
#ifdef Q_OS_MACOS
    return sendByAppleScript();
#else
    if (sendByMailTool())
        return true;
    return sendByEml();
#endif
}

QString Email::appleScriptString(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    escaped.replace(QLatin1Char('"'), QLatin1String("\\\""));
    escaped.replace(QLatin1Char('\r'), QString());
    escaped.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString Email::appleScriptRecipient() const
{
    const qsizetype bracket = m_recipient.indexOf(QLatin1Char('<'));
    if (bracket < 0)
        return QStringLiteral("{address:%1}").arg(appleScriptString(m_recipient));
    QString name = m_recipient.left(bracket);
    name.remove(QLatin1Char('"'));
    return QStringLiteral("{name:%1, address:%2}")
        .arg(appleScriptString(name.trimmed()), appleScriptString(recipientAddress()));
}

QString Email::appleScript() const
{
    QString script;
    script += QStringLiteral("tell application \"Mail\"\n");
    script += QStringLiteral(
        "\tset newOutgoingMessage to make new outgoing message with properties {visible:true}\n");
    script += QStringLiteral("\ttell newOutgoingMessage\n");
    if (!m_subject.isEmpty())
        script += QStringLiteral("\t\tset subject to %1\n").arg(appleScriptString(m_subject));
    if (!m_body.isEmpty())
        script += QStringLiteral("\t\tset content to %1\n").arg(appleScriptString(m_body));
    script += QStringLiteral("\t\tmake new paragraph with data (return & return)\n");
    for (const Attachment &attachment : m_attachments) {
        const QString name = attachmentFileName(attachment.fileName);
        saveFile(name, attachment.content);
        script += QStringLiteral("\t\tmake new attachment with properties {file name:%1}\n")
                      .arg(appleScriptString(fullPath(name)));
    }
    if (!m_recipient.isEmpty())
        script += QStringLiteral("\t\tmake new to recipient at end of to recipients with properties %1\n")
                      .arg(appleScriptRecipient());
    script += QStringLiteral("\tend tell\n\tactivate\nend tell\n");
    return script;
}

bool Email::sendByAppleScript()
{
    const QString script = QStringLiteral("send_email");
    if (!saveFile(script, appleScript())) {
        m_errorString = QCoreApplication::translate("Email", "Cannot write the message file.");
        return false;
    }
    QFile::setPermissions(
        fullPath(script), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (m_runner(QStringLiteral("osascript"), {fullPath(script)}) != 0) {
        m_errorString = QCoreApplication::translate("Email", "The mail program could not take the message.");
        return false;
    }
    return true;
}

QStringList Email::mailToolArguments() const
{
    QStringList arguments {QStringLiteral("--utf8")};
    if (!m_subject.isEmpty())
        arguments << QStringLiteral("--subject") << oneLine(m_subject);
    if (!m_body.isEmpty())
        arguments << QStringLiteral("--body") << m_body;
    for (const Attachment &attachment : m_attachments)
        arguments << QStringLiteral("--attach") << fullPath(attachmentFileName(attachment.fileName));
    // The address goes as a mailto URI, so that no recipient is read as an option.
    const QString address = recipientAddress();
    if (!address.isEmpty())
        arguments << QStringLiteral("mailto:") + QString::fromLatin1(QUrl::toPercentEncoding(address, "@"));
    return arguments;
}

bool Email::sendByMailTool()
{
    if (m_mailTool.isEmpty())
        return false;
    for (const Attachment &attachment : m_attachments) {
        if (!saveFile(attachmentFileName(attachment.fileName), attachment.content)) {
            m_errorString = QCoreApplication::translate("Email", "Cannot write the attachment %1.")
                                .arg(attachment.fileName);
            return false;
        }
    }
    if (m_runner(m_mailTool, mailToolArguments()) != 0) {
        m_errorString = QCoreApplication::translate("Email", "The mail program could not take the message.");
        return false;
    }
    return true;
}

bool Email::sendByEml()
{
    if (!saveFile(QStringLiteral("game.eml"), emlContent())) {
        m_errorString = QCoreApplication::translate("Email", "Cannot write the message file.");
        return false;
    }
    if (!m_opener(fullPath(QStringLiteral("game.eml")))) {
        m_errorString = QCoreApplication::translate("Email", "No program opens the message file %1.")
                            .arg(fullPath(QStringLiteral("game.eml")));
        return false;
    }
    m_errorString.clear();
    return true;
}

QString Email::encodeHeader(const QString &value)
{
    const QString line = oneLine(value);
    bool plain = true;
    for (const QChar c : line)
        if (c.unicode() < 32 || c.unicode() > 126)
            plain = false;
    if (plain)
        return line;
    // Encoded words of at most 75 characters, split between whole characters.
    QStringList words;
    QByteArray chunk;
    const auto flush = [&] {
        if (!chunk.isEmpty())
            words << QStringLiteral("=?UTF-8?B?%1?=").arg(QString::fromLatin1(chunk.toBase64()));
        chunk.clear();
    };
    for (qsizetype i = 0; i < line.size(); ++i) {
        QString character(line.at(i));
        if (line.at(i).isHighSurrogate() && i + 1 < line.size())
            character += line.at(++i);
        const QByteArray bytes = character.toUtf8();
        if (chunk.size() + bytes.size() > 45)
            flush();
        chunk += bytes;
    }
    flush();
    return words.join(QStringLiteral("\n "));
}

QString Email::Attachment::toBase64() const
{
    const QString encoded = QString::fromLatin1(content.toUtf8().toBase64());
    QString text;
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        text += encoded.mid(i, 76) + QLatin1Char('\n');
    return text;
}

QString Email::emlContent() const
{
    const QString boundary = QStringLiteral("MIME=") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString text;
    text += QStringLiteral("MIME-Version: 1.0\n");
    if (!m_subject.isEmpty())
        text += QStringLiteral("Subject: %1\n").arg(encodeHeader(m_subject));
    if (!m_recipient.isEmpty()) {
        // Only the display name may be an encoded word; the address stays as it is.
        const qsizetype bracket = m_recipient.indexOf(QLatin1Char('<'));
        const QString name = bracket < 0 ? QString() : m_recipient.left(bracket).trimmed();
        text += name.isEmpty()
            ? QStringLiteral("To: %1\n").arg(encodeHeader(recipientAddress()))
            : QStringLiteral("To: %1 <%2>\n").arg(encodeHeader(name), encodeHeader(recipientAddress()));
    }
    text += QStringLiteral("Content-Type: multipart/related; type=\"text/plain\";\n   boundary=\"%1\"\n")
                .arg(boundary);
    text += QStringLiteral("X-Unsent: 1\n\n\n");
    text += QStringLiteral("--%1\n").arg(boundary);
    text += QStringLiteral("Content-Type: text/plain; charset=utf-8\n\n");
    text += m_body + QStringLiteral("\n\n");
    for (const Attachment &attachment : m_attachments) {
        const QString name = attachmentFileName(attachment.fileName);
        text += QStringLiteral("--%1\n").arg(boundary);
        text += QStringLiteral("Content-Transfer-Encoding: base64\n");
        text += QStringLiteral("Content-Type: application/x-chess-pgn; name=\"%1\"\n").arg(name);
        text += QStringLiteral("Content-Disposition: attachment; filename=\"%1\"\n\n").arg(name);
        text += attachment.toBase64() + QLatin1Char('\n');
    }
    text += QStringLiteral("--%1--\n").arg(boundary);
    return text;
}
