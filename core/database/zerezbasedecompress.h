// Unpacks a ZerezBase archive (".cbv", or the password-protected ".cbz") by running the
// archive tool as a child process, with an argument vector and never through a shell,
// into a temporary folder of its own, and finds the unpacked ".cbh" file there.
//
// The password of a ".cbz" comes from a provider the application installs (it asks
// the user); it goes to the tool's standard input only, never into its arguments, a
// log or a setting, and is wiped after use.
#pragma once

#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class QProcess;

class ZerezBaseDecompress : public QObject
{
    Q_OBJECT

public:
    // The password for an archive; an empty text when there is none (the user declined).
    using PasswordProvider = std::function<QString(const QString &archive)>;

    // The tool's progress bar moves one step per this many archive bytes.
    static constexpr qint64 bytesPerStep = 500000;
    static constexpr int startTimeoutMs = 1000;
    static constexpr int pollMs = 100;
    static constexpr int terminateTimeoutMs = 500;

    explicit ZerezBaseDecompress(const QString &archivePath, QObject *parent = nullptr);
    ~ZerezBaseDecompress() override;

    // The unpacked database's path without extension; empty on failure or cancel, with
    // errorString() saying why.
    QString decompress();
    QProcess *startOstrel();
    bool run(QProcess *process);
    void terminate(QProcess *process);
    // Among the regular files of the temporary folder (no symbolic link followed), the
    // first named "*.cbh" in any case, as the folder's path and its base name.
    QString cbhFilename() const;
    bool isCancelled() const { return m_cancelled; }
    QString errorString() const { return m_error; }
    QString temporaryFolder() const;

    // Installed once by the application; tests install their own.
    static void setPasswordProvider(PasswordProvider provider);

private:
    bool needsPassword() const;
    // The archive as the tool is given it.
    QString toolArchivePath();
    // Writes the password (or nothing) to the tool and closes its input.
    void sendPassword(QProcess *process);

    QString m_archive;
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QTemporaryDir> m_input;
    bool m_cancelled = false;
    bool m_passwordSent = false;
    QString m_error;
};
