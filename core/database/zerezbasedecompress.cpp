/*
 * Unpacks an archive in one blocking call: decompress() starts the tool, hands it the password,
 * polls it until it ends and then searches the output folder for the database. The steps share
 * state, so their order matters: startOstrel() makes the folder that cbhFilename() searches, and
 * sendPassword() sets the flag that later picks the error text. The unpacked files live no longer
 * than the object, because the QTemporaryDir it owns deletes them; a caller must keep the object
 * while it reads them.
 */
#include "zerezbasedecompress.h"

#include <paths.h>
#include <progressoperation.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QProcess>

namespace {

// Guards passwordProvider, which all instances share. The lock is held while the provider runs, so
// a provider that called setPasswordProvider() would deadlock: a QMutex is not recursive.
QMutex providerMutex;
ZerezBaseDecompress::PasswordProvider passwordProvider;

// Overwrites a text's characters before it is released.
void wipe(QString &text)
{
    text.fill(QChar(0));
    text.clear();
}

void wipe(QByteArray &bytes)
{
    bytes.fill('\0');
    bytes.clear();
}

} // namespace

ZerezBaseDecompress::ZerezBaseDecompress(const QString &archivePath, QObject *parent)
    : QObject(parent)
    , m_archive(archivePath)
{ }

ZerezBaseDecompress::~ZerezBaseDecompress() = default;

void ZerezBaseDecompress::setPasswordProvider(PasswordProvider provider)
{
    QMutexLocker lock(&providerMutex);
    passwordProvider = std::move(provider);
}

QString ZerezBaseDecompress::temporaryFolder() const
{
    return m_folder ? m_folder->path() : QString();
}

bool ZerezBaseDecompress::needsPassword() const
{
    return QFileInfo(m_archive).suffix().compare(QLatin1String("cbz"), Qt::CaseInsensitive) == 0;
}

// Failure and cancel both return an empty path, but a cancel leaves m_error empty; isCancelled()
// tells the two apart.
QString ZerezBaseDecompress::decompress()
{
    m_error.clear();
    m_cancelled = false;
    QProcess *process = startOstrel();
    if (!process)
        return QString();
    const bool done = run(process);
    const QString output = QString::fromLocal8Bit(process->readAllStandardOutput());
    delete process;
    if (m_cancelled)
        return QString();
    if (!done) {
        if (needsPassword() && !m_passwordSent)
            m_error = tr("The archive is protected by a password, and none was given.");
        else if (needsPassword()
            && (output.contains(QLatin1String(": Wrong password")) || output.contains(QLatin1String(": Not a CBV archive"))))
            m_error = tr("The password of the archive is wrong.");
        else
            m_error = tr("The archive tool failed: %1").arg(output.trimmed().section(QLatin1Char('\n'), -1));
        return QString();
    }
    const QString found = cbhFilename();
    if (found.isEmpty())
        m_error = tr("The archive holds no ZerezBase database (no .cbh file).");
    return found;
}

// On success the caller must delete the process; on null, m_error already holds the reason.
QProcess *ZerezBaseDecompress::startOstrel()
{
    const QString tool = Paths::toolPath(Paths::ArchiveTool);
    if (tool.isEmpty()) {
        m_error = tr("The archive tool is not installed.");
        return nullptr;
    }
    m_folder = std::make_unique<QTemporaryDir>();
    if (!m_folder->isValid()) {
        m_error = tr("No temporary folder can be made for the archive.");
        return nullptr;
    }
    auto *process = new QProcess(this);
    process->setProgram(tool);
    process->setArguments({QStringLiteral("extract"), toolArchivePath(), QStringLiteral("--output=") + m_folder->path(),
        QStringLiteral("--no-confirm")});
    process->start(QIODevice::ReadWrite);
    if (!process->waitForStarted(startTimeoutMs)) {
        m_error = tr("The archive tool could not be started.");
        delete process;
        return nullptr;
    }
    sendPassword(process);
    return process;
}

QString ZerezBaseDecompress::toolArchivePath()
{
    // The tool knows a protected archive by its lower-case extension; archives made
    // elsewhere are often named in capitals. It gets a link under the lower-case name.
    const QFileInfo archive(m_archive);
    const QString suffix = archive.suffix();
    if (suffix == suffix.toLower())
        return m_archive;
    // Kept in a member because the tool opens the link after this method has returned; a local
    // folder would be gone by then.
    m_input = std::make_unique<QTemporaryDir>();
    // The target is absolute since a relative one would be resolved from the link's own folder. An
    // archive "my.games.CBZ" gets the link "my.games.cbz"; if no link can be made, the tool gets
    // the original path.
    const QString link
        = QStringLiteral("%1/%2.%3").arg(m_input->path(), archive.completeBaseName(), suffix.toLower());
    return m_input->isValid() && QFile::link(archive.absoluteFilePath(), link) ? link : m_archive;
}

void ZerezBaseDecompress::sendPassword(QProcess *process)
{
    m_passwordSent = false;
    if (needsPassword()) {
        QString password;
        {
            QMutexLocker lock(&providerMutex);
            if (passwordProvider)
                password = passwordProvider(m_archive);
        }
        if (!password.isEmpty()) {
            QByteArray line = password.toUtf8();
            line.append('\n');
            process->write(line);
            process->waitForBytesWritten(startTimeoutMs);
            wipe(line);
            m_passwordSent = true;
        }
        wipe(password);
    }
    // Without a password the tool reads an empty input and stops at once.
    process->closeWriteChannel();
}

bool ZerezBaseDecompress::run(QProcess *process)
{
    ProgressOperation progress(this,
        tr("Extracting ZerezBase database %1").arg(QFileInfo(m_archive).completeBaseName()),
        int(QFileInfo(m_archive).size() / bytesPerStep));
    for (;;) {
        // waitForFinished() also returns false for a process that has already ended, hence the
        // second test; without it the loop could go on polling a finished tool.
        if (process->waitForFinished(pollMs) || process->state() == QProcess::NotRunning) {
            progress.finish();
            return process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
        }
        if (progress.isCancelled())
            break;
        // The bar advances one step per poll and so follows time, not bytes unpacked. An archive
        // of 3,200,000 bytes has 6 steps; once they are used up the bar stands still until the
        // tool ends.
        if (progress.step() < progress.steps())
            progress.nextStep();
    }
    terminate(process);
    return false;
}

// Setting m_cancelled is what makes decompress() return without an error text. The second wait
// after kill() lets the process end before decompress() deletes it.
void ZerezBaseDecompress::terminate(QProcess *process)
{
    m_cancelled = true;
    process->terminate();
    if (!process->waitForFinished(terminateTimeoutMs)) {
        process->kill();
        process->waitForFinished(terminateTimeoutMs);
    }
}

QString ZerezBaseDecompress::cbhFilename() const
{
    if (!m_folder)
        return QString();
    // The temporary path may itself run through a symbolic link; the comparison with canonical
    // file paths below would then reject each file if the folder were not resolved too.
    const QString folder = QFileInfo(m_folder->path()).canonicalFilePath();
    const QFileInfoList files = QDir(folder).entryInfoList(
        {QStringLiteral("*.cbh")}, QDir::Files | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &file : files) {
        // Only a plain file that lies inside the folder itself.
        if (file.isSymLink() || file.canonicalFilePath() != folder + QLatin1Char('/') + file.fileName())
            continue;
        // Drops only the last suffix: "my.games.cbh" gives "my.games", to which the importer adds
        // the extensions of the companion files.
        return folder + QLatin1Char('/') + file.completeBaseName();
    }
    return QString();
}
